// The state of a modem object beyond the fields the exported class declares: kept behind one
// owned pointer so that the exported class keeps its layout when a field is added here.
#ifndef ATSMS_MODEM_MODEM_EXTRAS_H
#define ATSMS_MODEM_MODEM_EXTRAS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <atsms/GSMModem.h>
#include <atsms/Pacing.h>
#include <atsms/Platform.h>

#include "modem/StoredListing.h"

namespace atsms {

// A message in the storage listing: its index and the TPDU length the listing announces.
struct CListedMessage {
    int m_nIndex;
    long m_nLength;
};

// A random start for the concatenation references of a modem object, so that two runs of a
// program do not repeat them.
unsigned SeedConcatReference() noexcept;

struct CModemExtras {
    // How many unsolicited lines are kept; the oldest go first.
    static constexpr std::size_t kMaxUnsolicitedLines = 64;

    // The clock of the fixed pauses; the reader holds the same one.
    std::shared_ptr<IClock> m_pClock;

    // The dialogue's pacing (PACING_FIXED or PACING_ANSWER) and, under answer pacing, the
    // time limit of answers that wait on the network.
    int m_nPacing = PACING_FIXED;
    std::uint32_t m_dwNetworkTimeout = 60000;
    // A message went out since the last Connect; until then a refusal of the modem that is
    // still starting up is tried again.
    bool m_bSentSinceConnect = false;

    // More of the last message read (the getters say what each holds).
    std::string m_strRecvTextUTF8;
    std::string m_strRecvSenderUTF8;
    std::string m_strRecvUserData;
    int m_nRecvDataCodingScheme = -1;
    int m_nRecvMessageClass = -1;
    int m_nRecvConcatReference = -1;
    int m_nRecvConcatPart = -1;
    int m_nRecvConcatTotal = -1;

    // The SIM refused the stored PIN ("+CME ERROR: 16", or it still asked for the PIN after
    // it was entered): the preparation does not enter it again until SetPIN or DoEnterPIN.
    // It outlives Disconnect and Connect.
    bool m_bPINRefused = false;
    // The stored PIN was entered and the SIM neither accepted nor refused it clearly.
    bool m_bPINUnconfirmed = false;

    // The preparation leaves the modem's service centre as it is (SetKeepModemServiceCenter),
    // and sets the TE character set to GSM (SetPrepareCharacterSet); the character set as the
    // last preparation left it, "" when not known.
    bool m_bKeepServiceCenter = false;
    bool m_bPrepareCharacterSet = false;
    std::string m_strCharacterSet;

    // The options of DoSendSMSUTF8 (the setters say what each holds).
    int m_nSendClass = -1;
    int m_nSendValidity = -1;
    bool m_bSendRejectDuplicates = false;
    int m_nSendEncoding = SMS_ENCODING_AUTO;
    bool m_bSendConcatReference16 = false;
    // The concatenation reference of the next long message; cut to 8 or 16 bits when used.
    unsigned m_nNextConcatReference = SeedConcatReference();
    // The last DoSendSMSUTF8: the reference of each part that went out, and its alphabet.
    std::vector<int> m_anSentReferences;
    int m_nSentEncoding = -1;

    // Unsolicited lines (+CMTI, +CDS, ...) found in input set aside before a command, oldest
    // first, each with its PDU line where it has one.
    std::vector<std::string> m_aUnsolicitedLines;

    // The messages that failed to read in this connection, passed over by later reads until
    // the next Connect; by index and announced length, since a new message reuses an index.
    std::vector<CListedMessage> m_aUnreadable;
    // The announced length of the message DoGetSMSIndex chose last.
    long m_nChosenLength = -1;

    // Where the last message read or selected is stored, as the getters give it.
    int m_nRecvIndex = -1;
    std::string m_strRecvStorage;
    int m_nRecvStoredStatus = -1;
    std::string m_strRecvPDU;
    int m_nRecvMessageType = -1;
    std::string m_strRecvTimestampISO;
    std::string m_strRecvServiceCentreTimestampISO;

    // The storage chosen with DoSelectSMSStorage ("" before one), and its used and total
    // slots from the last AT+CPMS answer.
    std::string m_strStorage;
    int m_nStorageUsed = -1;
    int m_nStorageTotal = -1;
    // The entries of the last DoListSMS.
    std::vector<CStoredEntry> m_aListed;

    // Notifications are switched on; a status report comes directly ("+CDS:") and needs
    // AT+CNMA (message service 1).
    bool m_bNotificationsOn = false;
    bool m_bReportNeedsAck = false;
    // The AT+CNMI command that switched them on, written again after a new preparation.
    std::string m_strNotificationCommand;
    // What arrived while waiting for a notification and is not yet a whole line.
    std::string m_strNotificationInput;
    // The storage and index of the last stored notification.
    std::string m_strNotificationStorage;
    int m_nNotificationIndex = -1;

    // The last USSD answer (UTF-8 text, status, scheme) and the TE character set that the
    // modem reported before the last DoSendUSSD (kCharsetGSM ... in pdu/UssdText.h).
    std::string m_strUssdText;
    int m_nUssdStatus = -1;
    int m_nUssdDataCodingScheme = -1;
    int m_nUssdCharset = 0;
};

}  // namespace atsms

#endif
