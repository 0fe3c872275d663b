// atsms: send and receive SMS text messages through a GSM modem on a serial port.
//
// CGSMModem is the whole interface of the library. Every operation blocks the calling
// thread until the modem has answered or a time limit has passed, reports failure through
// its result and leaves the reason in an error cell read by GetLastError(). Nothing is
// thrown. Texts are narrow strings of Windows-1252 characters.
#ifndef ATSMS_GSM_MODEM_H
#define ATSMS_GSM_MODEM_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <atsms/ErrorCodes.h>
#include <atsms/Export.h>
#include <atsms/ModemAnswer.h>
#include <atsms/Pacing.h>
#include <atsms/Platform.h>

namespace atsms {
class CGSMComPort;
struct CModemExtras;

// The alphabet of a text sent with DoSendSMSUTF8 (SetSendSMSEncoding, GetSentSMSEncoding):
// the GSM 7-bit default alphabet with its extension table when every character is in it,
// else UCS2; the 7-bit alphabet only; UCS2 only.
constexpr int SMS_ENCODING_AUTO = 0;
constexpr int SMS_ENCODING_GSM7 = 1;
constexpr int SMS_ENCODING_UCS2 = 2;

// Where a stored message stands (GetRecvSMSStoredStatus): received and not yet read,
// received and read, an outgoing one not yet sent, an outgoing one sent.
constexpr int SMS_STORED_UNREAD = 0;
constexpr int SMS_STORED_READ = 1;
constexpr int SMS_STORED_UNSENT = 2;
constexpr int SMS_STORED_SENT = 3;

// What DoWaitForNotification found: nothing within its time limit; a new message stored
// ("+CMTI:"); a status report stored ("+CDSI:"); a status report handed over directly
// ("+CDS:"), decoded into the received-message getters.
constexpr int NOTIFY_NONE = 0;
constexpr int NOTIFY_MESSAGE = 1;
constexpr int NOTIFY_REPORT_STORED = 2;
constexpr int NOTIFY_REPORT = 3;

// The status of a USSD answer (GetUSSDStatus), as the "+CUSD:" line gives it: no further
// action; the network asks for a reply; the network ended the session; another local client
// answered; operation not supported; the network timed out.
constexpr int USSD_DONE = 0;
constexpr int USSD_REPLY_WANTED = 1;
constexpr int USSD_ENDED = 2;
constexpr int USSD_OTHER_CLIENT = 3;
constexpr int USSD_NOT_SUPPORTED = 4;
constexpr int USSD_TIMED_OUT = 5;
}  // namespace atsms

class ATSMS_API CGSMModem {
public:
    // Uses the system's serial device and clock.
    CGSMModem();
    // Uses the given device and clock (a logging device, a test double); a null argument
    // takes the system's own.
    CGSMModem(std::shared_ptr<atsms::ISerialDevice> device, std::shared_ptr<atsms::IClock> clock);
    ~CGSMModem();

    // A modem object owns its port and error cell, so it cannot be copied; it can be moved.
    // A moved-from object has neither: every operation fails as without a port, and
    // GetLastError() gives 0xFFFFFFFF since there is no cell to keep a code in.
    CGSMModem(const CGSMModem&) = delete;
    CGSMModem& operator=(const CGSMModem&) = delete;
    CGSMModem(CGSMModem&& other) noexcept;
    CGSMModem& operator=(CGSMModem&& other) noexcept;

    static std::shared_ptr<atsms::ISerialDevice> MakeSystemSerialDevice();
    static std::shared_ptr<atsms::IClock> MakeSystemClock();

    // Connection and settings.
    bool Connect();
    bool Connect(const char* portName, int baudRate, int dataBits, int stopBits, int parity);
    bool Disconnect();
    // Prepares the modem now, as a send or a read does while it is not ready (the reset, echo,
    // extended errors, the SIM's PIN, PDU mode, the service centre), and marks it ready; false
    // with the reason in the error cell, the modem then left to be prepared again. A program
    // that reconnects the same object and prepares it so keeps what the object knows of a
    // refused PIN.
    bool DoPrepareModem();
    void SetComPort(const char* portName, int baudRate, int dataBits, int stopBits, int parity);
    void SetReadTimeout(std::uint32_t timeoutMs);
    void SetPIN(const char* pin);
    void SetServiceCenterAddress(const char* address);
    void SetNewPIN(const char* newPin);
    // How the dialogue is paced: atsms::PACING_FIXED (the default: fixed pauses between a
    // command and its answer) or atsms::PACING_ANSWER (each answer read as soon as it is
    // complete, the PDU written at the modem's prompt, a busy SIM and a first send refused
    // while the modem starts up tried again within the time limit). Other values are ignored.
    void SetPacing(int pacing);
    int GetPacing() const;
    // Under answer pacing, the time limit in ms for answers that wait on the network: the
    // result of a send and operator selection (60000 by default). Fixed pacing uses the read
    // time limit for them.
    void SetNetworkTimeout(std::uint32_t timeoutMs);
    std::uint32_t GetNetworkTimeout() const;

    // The AT exchange.
    bool DoATCommand(const char* command);
    _ModemAnswerEnum DoReadModemAnswer();
    std::string GetModemReadBuffer();

    std::string GetComPortName() const;
    int GetComPortBaudRate() const;
    int GetComPortDataBits() const;
    int GetComPortParity() const;
    std::uint32_t GetLastError() const;

    // SIM codes, service centre, modem identity.
    bool DoEnterPIN(const char* pin);
    bool DoEnterPUK(const char* puk);
    bool DoEnterPIN2(const char* pin2);
    bool DoEnterPUK2(const char* puk2);
    bool DoEnterServiceCenterAddress(const char* address);
    // Opt-ins of the preparation, off by default. With SetKeepModemServiceCenter(true) it skips
    // the service-centre step: no AT+CSCA (nor the operator query of that step) is written, so
    // the modem keeps its own centre in whatever form it reports it, empty included. With
    // SetPrepareCharacterSet(true) it sets the TE character set to GSM (AT+CSCS="GSM") after
    // PDU mode; a modem that refuses that is asked which one it uses (AT+CSCS?), and neither
    // answer fails the preparation. GetCharacterSet gives the set the last preparation left
    // ("GSM", "UCS2", ...), "" when not known.
    void SetKeepModemServiceCenter(bool keep);
    bool GetKeepModemServiceCenter() const;
    void SetPrepareCharacterSet(bool prepare);
    std::string GetCharacterSet() const;
    std::string GetModemManufacturer();
    std::string GetModemModel();

    // Messages.
    int DoSendSMS(const char* number, const char* text, bool statusReport, std::uint8_t attempts);
    // Sends a UTF-8 text of any length: in one message when it fits (160 septets of the
    // 7-bit alphabet, an extension character counting two, or 70 UTF-16 units), else in up to
    // 255 concatenated parts, each part with its own attempts. Returns the number of parts
    // sent, or -1: the destination is refused as by DoSendSMS (ERR_INVALID_ARGUMENT), the
    // text is not UTF-8 (ERR_INVALID_UTF8), needs more than 255 parts (ERR_SMS_TOO_LONG) or
    // needs UCS2 while SMS_ENCODING_GSM7 is set (ERR_INVALID_ARGUMENT), with nothing written;
    // or a part failed after its attempts, which stops the message (GetSentSMSParts tells how
    // many went out). A part the modem accepted is never written again.
    int DoSendSMSUTF8(const char* number, const char* text, bool statusReport,
                      std::uint8_t attempts);
    // The options of DoSendSMSUTF8, kept until changed: the message class 0 to 3 (0: flash,
    // shown at once and not stored), -1 (or any other value) for none; the validity period in
    // minutes, rounded up to what the message can carry (5 minutes to 63 weeks), below 1 for
    // none (the longest); whether the service centre is to reject a duplicate; the alphabet
    // (SMS_ENCODING_..., any other value is SMS_ENCODING_AUTO); a 16-bit concatenation
    // reference instead of an 8-bit one. The concatenation reference changes from message to
    // message and starts at random.
    void SetSendSMSClass(int messageClass);
    void SetSendSMSValidity(int minutes);
    void SetSendSMSRejectDuplicates(bool reject);
    void SetSendSMSEncoding(int encoding);
    void SetSendSMSConcatReference16(bool wide);
    // The last DoSendSMSUTF8: the parts that went out, also after a failure; the message
    // reference that the modem gave part 1 to GetSentSMSParts() in its "+CMGS:" answer (-1 for
    // any other part); the alphabet, SMS_ENCODING_GSM7 or SMS_ENCODING_UCS2 (-1 when the text
    // or the destination was refused).
    int GetSentSMSParts() const;
    int GetSentSMSReference(int part) const;
    int GetSentSMSEncoding() const;
    int DoReadSMS();
    std::string GetRecvSMSTimestamp() const;
    std::string GetRecvSMSServiceCentreTimestamp() const;
    int GetRecvSMSStatusReport() const;
    int GetRecvSMSReferenceNumber() const;
    std::string GetRecvSMSSenderPhoneNumber() const;
    std::string GetRecvSMSText() const;
    // More of the last message read. The text and the sender in full as UTF-8 (the sender
    // is the number itself unless it is alphanumeric, such as "MyBank"); the user data as
    // upper-case hexadecimal when no text carries it (8-bit data, compressed or reserved
    // coding), else empty; the data coding scheme octet; the message class 0 to 3 (0: flash),
    // and the concatenation reference, part number (from 1) and number of parts, each -1 when
    // there is none.
    std::string GetRecvSMSTextUTF8() const;
    std::string GetRecvSMSSenderUTF8() const;
    std::string GetRecvSMSUserData() const;
    int GetRecvSMSDataCodingScheme() const;
    int GetRecvSMSMessageClass() const;
    int GetRecvSMSConcatReference() const;
    int GetRecvSMSConcatPart() const;
    int GetRecvSMSConcatTotal() const;

    // The time stamps of the last message read as ISO 8601 with the time zone that the
    // message carries ("2025-08-13T12:45:03+02:00"): the discharge time of a status report
    // (beside GetRecvSMSTimestamp) and the service centre's time stamp; empty when the message
    // has none.
    std::string GetRecvSMSTimestampISO() const;
    std::string GetRecvSMSServiceCentreTimestampISO() const;

    // Storages. DoSelectSMSStorage chooses where messages are listed, read and deleted
    // ("SM" the SIM, "ME" the modem, "MT" both, "SR" status reports; AT+CPMS); a name that is
    // not letters and digits is refused with ERR_INVALID_ARGUMENT. GetSMSStorages asks the
    // modem which it offers for that (AT+CPMS=?, its first list: three lists, or a flat list
    // of three times n names): the names separated by commas ("SM,ME,SR"), each once, empty
    // on failure. The used and total slots of the selected storage as the last AT+CPMS
    // answer gave them, -1 before one.
    bool DoSelectSMSStorage(const char* storage);
    std::string GetSMSStorages();
    int GetSMSStorageUsed() const;
    int GetSMSStorageTotal() const;

    // Stored messages, nothing deleted. DoListSMS lists every message of the selected
    // storage, received and outgoing (AT+CMGL=4): their count, or -1 on failure.
    // SelectListedSMS(i) puts entry i (from 0) into the received-message getters and returns
    // whether it could be decoded; an entry that cannot (a cut or broken PDU) still has its
    // index, storage, stored status and raw PDU, with ERR_INVALID_SMS_LENGTH in the error
    // cell; an i out of range gives ERR_INVALID_ARGUMENT. DoReadSMSAt reads the message at an
    // index (AT+CMGR) as DoReadSMS does, without deleting it: its type 0 to 2, -1 when it
    // cannot be decoded (its raw PDU is kept), 255 when the modem did not give it.
    // DoDeleteSMSAt deletes the message at an index (AT+CMGD).
    int DoListSMS();
    bool SelectListedSMS(int i);
    int DoReadSMSAt(int index);
    bool DoDeleteSMSAt(int index);
    // Where the last message read or selected is stored: its index (-1 for one that was not
    // stored, such as a direct status report), the storage selected then ("" when none was
    // chosen), its stored status (SMS_STORED_..., -1 when not stored), its PDU as the modem
    // gave it, and its type: 0 SMS-DELIVER, 1 SMS-SUBMIT, 2 SMS-STATUS-REPORT, -1 unreadable.
    int GetRecvSMSIndex() const;
    std::string GetRecvSMSStorage() const;
    int GetRecvSMSStoredStatus() const;
    std::string GetRecvSMSPDU() const;
    int GetRecvSMSMessageType() const;

    // Notifications. DoEnableNotifications has the modem announce each new message as it is
    // stored ("+CMTI:") and each status report, stored ("+CDSI:") where the modem offers that,
    // else handed over directly ("+CDS:"); messages are never handed over directly. It asks
    // AT+CSMS? whether a direct report needs an acknowledgement. DoWaitForNotification waits
    // up to timeoutMs for the next one, without polling the modem, and returns NOTIFY_...:
    // the storage and index of a stored one are in GetNotificationStorage and
    // GetNotificationIndex; a direct report is decoded into the received-message getters and
    // acknowledged (AT+CNMA) where needed. Notifications that came in the middle of another
    // command's answer are returned first, oldest first. -1 when the modem is gone (the line
    // hung up, the port failed), with the reason in the error cell.
    bool DoEnableNotifications();
    int DoWaitForNotification(std::uint32_t timeoutMs);
    std::string GetNotificationStorage() const;
    int GetNotificationIndex() const;

    // USSD, the operator's services such as the balance of a prepaid SIM ("*100#").
    // DoSendUSSD writes AT+CUSD=1,"<code>",15 and waits, within the network limit (the read
    // time limit under fixed pacing), for the network's "+CUSD:" answer, which most modems
    // send after the OK of the command. A code is 1 to 182 of 0-9 * # + (ERR_INVALID_ARGUMENT
    // otherwise, with nothing written); the modem is prepared first as for a read, and asked
    // for its TE character set (AT+CSCS?), which decides how the answer is read and the code
    // written (UCS2 hex in the set UCS2). DoReplyUSSD answers the session while its status is
    // USSD_REPLY_WANTED (else ERR_INVALID_ARGUMENT): a UTF-8 text of letters, digits, blanks
    // and plain punctuation (any text in the set UCS2). Both are true when an answer came;
    // false for a refused command, "+CUSD: 4" (ERR_USSD_NOT_SUPPORTED), no answer or
    // "+CUSD: 5" (ERR_USSD_NO_ANSWER). DoCancelUSSD ends a session (AT+CUSD=2). The last
    // answer: its text as UTF-8, its status (USSD_..., -1 before an answer) and its data coding
    // scheme (-1 when the line had none).
    bool DoSendUSSD(const char* code);
    bool DoReplyUSSD(const char* text);
    bool DoCancelUSSD();
    std::string GetUSSDText() const;
    int GetUSSDStatus() const;
    int GetUSSDDataCodingScheme() const;

    // Texts of error codes and delivery states.
    static std::string GetErrorMessage(std::uint32_t code);
    static std::string GetDeliveryStatusText(int status);

protected:
    bool DoAT();
    bool DoSetDefaultConfigurationZ();
    bool DoSetEcho(bool on);
    bool DoSetReportMobileEquipementErrors(bool on);
    int _DoSendSMS(const char* number, const char* text, bool statusReport);
    bool DoGetSMSIndex(int& index);
    int _DoReadSMS(int index);
    bool DoDeleteSMS(int index);
    // Reads the message at index (AT+CMGR) into the received-message getters without deleting
    // it: its type, -1 when it cannot be decoded, 255 when the modem did not give it.
    int DoReadStoredSMS(int index);
    // The unsolicited lines (+CMTI, +CDS, ...) found in input set aside since the last call,
    // oldest first.
    std::vector<std::string> TakeUnsolicitedLines();

private:
    std::string DoReadModemAnswerData();
    void SetLastError(std::uint32_t code);
    void SetLastError(_ModemAnswerEnum answer);
    bool DoInitModem();
    bool DoSetPreferredMessageFormat(int format);
    _ModemAnswerEnum DoGetNetworkOperator();
    bool PrepareModem(bool* pinFailed);
    // The character-set step of the preparation (SetPrepareCharacterSet); it never fails it,
    // and the error cell keeps the code it had.
    void DoPrepareCharacterSet();
    // The PIN step of the preparation and of DoEnterPIN; only DoEnterPIN and SetPIN lift a
    // refusal of the stored PIN.
    bool EnterPIN(const char* pin);
    bool SendPIN();
    void AllowPINEntry();
    // Refuses (ERR_INVALID_ARGUMENT) a value bound for a command line unless it has the
    // given form.
    bool IsSafeArgument(const std::string& value, bool (*hasForm)(const std::string&));
    bool SingleCommand(const std::string& command, std::uint32_t waitMs);
    // One submission of a ready PDU ("AT+CMGS=%d\r" with its TPDU length, the PDU and
    // Ctrl-Z); the message reference, or -1.
    int DoSendPDU(const std::string& pdu, int tpduLength);
    void Pause(std::uint32_t ms);
    // Writes text as DoATCommand does; input waiting from an earlier exchange is set aside
    // first unless the text continues the exchange under way (a message's PDU).
    bool DoWriteCommand(const std::string& text, bool setAsideWaiting);
    // Sets aside what arrived since the last answer, keeping its unsolicited lines.
    void SetAsideWaitingInput();
    void KeepUnsolicitedLines(std::vector<std::string> lines);
    bool IsAnswerPaced() const;
    // Reads one answer within timeoutMs, or with untilPrompt up to the prompt for a PDU, and
    // leaves its error code as DoReadModemAnswer does.
    _ModemAnswerEnum DoReadAnswer(std::uint32_t timeoutMs, bool untilPrompt);
    // Reads the answer of a command that waits on the network (operator selection).
    _ModemAnswerEnum DoReadNetworkAnswer();
    // Under answer pacing, writes the last command again while the SIM is busy
    // ("+CME ERROR: 14"), with a growing pause, within the read time limit; a SIM code is
    // never written again.
    _ModemAnswerEnum DoRetryWhileSIMBusy(_ModemAnswerEnum answer);
    // The send's result read within timeoutMs (and, after a time-out, once more within the
    // read time limit): the message reference, or -1; answer is the last answer read.
    int DoReadSendResult(std::uint32_t timeoutMs, _ModemAnswerEnum& answer);
    // Under answer pacing, after a dialogue ended early (no prompt, or a result cut by its
    // time limit): reads what the modem still answers, up to a final result line, within
    // the read time limit but at most a second, and sets it aside; the error cell keeps
    // its code.
    void SetAsideLateAnswer();
    // One answer-paced submission: the command, the prompt, the PDU, the result; answer is
    // the last answer read.
    int DoSubmitAtPrompt(const std::string& command, const std::string& body,
                         _ModemAnswerEnum& answer);
    // Repeats DoSubmitAtPrompt while the first send of a connection is refused with
    // "+CMS ERROR: 500" or "330" (the modem still starting up), within the network limit.
    int DoSubmitAnswerPaced(const std::string& command, const std::string& body);
    std::uint32_t TickCount() const;
    // Prepares the modem once per object (as DoReadSMS does); false when that failed.
    bool EnsurePrepared();
    // Decodes a stored or handed-over PDU (service-centre part first) into the
    // received-message getters; its type, or -1 when its first octet cannot be read.
    int DecodeReceivedPDU(const std::string& pdu);
    // Clears the decoded fields of the received-message getters.
    void ClearReceivedFields();
    // A command whose answer ends in OK; its information line (InformationText) in info.
    bool DoQuery(const std::string& command, std::string& info);
    // Takes the notifications out of what arrived, oldest first, into the kept unsolicited
    // lines; a notification not yet complete stays in the extras for the next wait.
    void TakeNotificationsOf(const std::string& input);
    // Under fixed pacing the answer keeps its unsolicited lines; the notifications among them
    // are copied into the kept lines so that a wait still finds them.
    void KeepNotificationsOfAnswer();
    // Handles one kept notification line; NOTIFY_... or -1 for a line that is none.
    int DoHandleNotification(const std::string& line);
    // Writes a USSD command and waits for its "+CUSD:" answer, which it keeps.
    bool DoUSSDExchange(const std::string& command);

    atsms::CGSMComPort* m_pComPort;
    std::uint32_t* m_pdwLastError;
    std::uint32_t m_dwReadTimeout;
    std::string m_strPIN;
    std::string m_strServiceCenterAddress;
    std::string m_strNewPIN;
    std::string m_strRecvTimestamp;
    std::string m_strRecvServiceCentreTimestamp;
    std::string m_strRecvSenderPhoneNumber;
    std::string m_strRecvText;
    int m_nRecvStatusReport;
    int m_nRecvReferenceNumber;
    bool m_bModemReady;
    // Everything else the object keeps; null only in a moved-from object or when it could
    // not be made.
    std::unique_ptr<atsms::CModemExtras> m_pExtras;
};

#endif
