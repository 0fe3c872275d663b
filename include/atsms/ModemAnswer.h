// Codes of the modem answers that the answer reader recognises.
#ifndef ATSMS_MODEM_ANSWER_H
#define ATSMS_MODEM_ANSWER_H

enum _ModemAnswerEnum {
    ANSWER_CME_ERROR = 0,
    ANSWER_CMS_ERROR = 1,
    ANSWER_CMGS = 2,
    ANSWER_CPIN_READY = 3,
    ANSWER_CPIN_SIM_PIN = 4,
    ANSWER_CPIN_SIM_PUK = 5,
    ANSWER_CPIN_SIM_PIN2 = 6,
    ANSWER_CPIN_SIM_PUK2 = 7,
    ANSWER_CPIN_PH_SIM_PIN = 8,
    ANSWER_CPIN_PH_NET_PIN = 9,
    ANSWER_CPIN_OTHER = 10,
    ANSWER_SMSC_23102 = 11,
    ANSWER_SMSC_23101 = 12,
    ANSWER_SMSC_23106 = 13,
    ANSWER_NETWORK_23101 = 14,
    ANSWER_NETWORK_23102 = 15,
    ANSWER_NETWORK_23106 = 16,
    ANSWER_CMGR = 17,
    ANSWER_CMGL = 18,
    ANSWER_OK = 19,
    ANSWER_OK_NUMERIC = 20,  // never produced: a numeric OK is reported as ANSWER_OK
    ANSWER_ERROR = 21,
    ANSWER_NONE = 23
};

#endif
