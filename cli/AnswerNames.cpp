#include "cli/AnswerNames.h"

namespace atsms::cli {

const char* AnswerName(_ModemAnswerEnum answer) {
    switch (answer) {
        case ANSWER_CME_ERROR:
            return "ANSWER_CME_ERROR";
        case ANSWER_CMS_ERROR:
            return "ANSWER_CMS_ERROR";
        case ANSWER_CMGS:
            return "ANSWER_CMGS";
        case ANSWER_CPIN_READY:
            return "ANSWER_CPIN_READY";
        case ANSWER_CPIN_SIM_PIN:
            return "ANSWER_CPIN_SIM_PIN";
        case ANSWER_CPIN_SIM_PUK:
            return "ANSWER_CPIN_SIM_PUK";
        case ANSWER_CPIN_SIM_PIN2:
            return "ANSWER_CPIN_SIM_PIN2";
        case ANSWER_CPIN_SIM_PUK2:
            return "ANSWER_CPIN_SIM_PUK2";
        case ANSWER_CPIN_PH_SIM_PIN:
            return "ANSWER_CPIN_PH_SIM_PIN";
        case ANSWER_CPIN_PH_NET_PIN:
            return "ANSWER_CPIN_PH_NET_PIN";
        case ANSWER_CPIN_OTHER:
            return "ANSWER_CPIN_OTHER";
        case ANSWER_SMSC_23102:
            return "ANSWER_SMSC_23102";
        case ANSWER_SMSC_23101:
            return "ANSWER_SMSC_23101";
        case ANSWER_SMSC_23106:
            return "ANSWER_SMSC_23106";
        case ANSWER_NETWORK_23101:
            return "ANSWER_NETWORK_23101";
        case ANSWER_NETWORK_23102:
            return "ANSWER_NETWORK_23102";
        case ANSWER_NETWORK_23106:
            return "ANSWER_NETWORK_23106";
        case ANSWER_CMGR:
            return "ANSWER_CMGR";
        case ANSWER_CMGL:
            return "ANSWER_CMGL";
        case ANSWER_OK:
            return "ANSWER_OK";
        case ANSWER_OK_NUMERIC:
            return "ANSWER_OK_NUMERIC";
        case ANSWER_ERROR:
            return "ANSWER_ERROR";
        case ANSWER_NONE:
            return "ANSWER_NONE";
    }
    return "ANSWER_UNKNOWN";
}

}  // namespace atsms::cli
