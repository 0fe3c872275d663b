// What a modem worker asks of its modem, behind an interface so that the worker's decisions
// can be tested against a scripted modem: connect and prepare, identify, send a text, list,
// delete, wait for notifications. CModemLink does it with a CGSMModem on the answer-paced
// dialogue.
#ifndef ATSMS_SMSD_MODEM_LINK_H
#define ATSMS_SMSD_MODEM_LINK_H

#include <atsms/GSMModem.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "atsmsd/ModemBoard.h"

namespace atsms::smsd {

struct SendOptions {
    bool statusReport = false;
    bool flash = false;
    int validityMinutes = 0;  // 0: none
    bool rejectDuplicates = false;
    int encoding = 0;  // atsms::SMS_ENCODING_...
};

// The outcome of one send of a whole message.
struct SendAttempt {
    int parts = -1;               // the parts sent, -1 on a failure
    std::vector<int> references;  // of the parts the modem accepted, in order
    std::uint32_t error = 0;      // the error cell after a failure
    // Whether a PDU beyond the accepted parts was written: after a failure without the
    // modem's refusal, that part may have gone out.
    bool pduWritten = false;
};

// One message in the modem's storage, decoded (or not).
struct StoredMessage {
    int index = -1;
    int type = -1;       // 0 SMS-DELIVER, 1 SMS-SUBMIT, 2 SMS-STATUS-REPORT, -1 unreadable
    std::string sender;  // the originator, or the recipient of a reported message
    std::string text;    // UTF-8
    std::string serviceCentreTime;  // ISO 8601
    std::string dischargeTime;      // ISO 8601, of a status report
    int status = -1;
    int reference = -1;
    int concatReference = -1;
    int concatPart = -1;
    int concatTotal = -1;
    std::string pdu;
    std::string storage;  // where it was listed
};

// One USSD answer: its text (UTF-8), status and data coding scheme (-1 when none was given).
struct UssdAnswer {
    std::string text;
    int status = -1;
    int dcs = -1;
};

// A USSD code with its replies: the answers that came, in order, and the error code of the
// step that failed (0 when none did).
struct UssdOutcome {
    std::vector<UssdAnswer> answers;
    std::uint32_t error = 0;
};

class IModemLink {
public:
    virtual ~IModemLink() = default;
    // Opens the port and prepares the modem (reset, SIM, PDU mode, service centre).
    virtual bool Connect() = 0;
    virtual void Disconnect() = 0;
    virtual std::uint32_t GetLastError() const = 0;
    // Fills the identity fields of status: manufacturer, model, operator, signal.
    virtual void Identify(ModemStatus& status) = 0;
    // Fills the network fields of status again (operator, signal), which change while the
    // modem stays connected; false when this link cannot tell them.
    virtual bool ReadNetwork(ModemStatus& status) {
        (void)status;
        return false;
    }
    virtual SendAttempt Send(const std::string& to, const std::string& text,
                             const SendOptions& options) = 0;
    // Every stored message; false when the modem could not list them.
    virtual bool List(std::vector<StoredMessage>& messages) = 0;
    virtual bool Delete(int index) = 0;
    virtual bool EnableNotifications() = 0;
    // Waits up to ms for a notification: atsms::NOTIFY_..., -1 when the modem is gone. A
    // status report handed over directly is decoded into report.
    virtual int Wait(std::uint32_t ms, StoredMessage& report) = 0;
    // Ends the Wait in progress at once, or else the next one, as if its time had passed:
    // called from another thread when work comes, so that the worker needs no polling. A
    // link that cannot be woken waits its time.
    virtual void Interrupt() {}
    // After a failed Connect: why the port could not be opened, as a person should read it
    // ("there is no device /dev/ttyUSB0", "no permission to use ..."); "" when the port
    // opened, or nothing more can be told than the error code.
    virtual std::string DescribeConnectFailure() { return std::string(); }
    // Sends a USSD code, then each reply while the network asks for one; a menu still open at
    // the end is closed. A link without USSD refuses it.
    virtual UssdOutcome Ussd(const std::string& code, const std::vector<std::string>& replies) {
        (void)code;
        (void)replies;
        return UssdOutcome{{}, atsms::ERR_USSD_NOT_SUPPORTED};
    }
};

// The operator's name in an AT+COPS? answer, empty when it has none.
std::string OperatorFromAnswer(const std::string& answer);
// The signal quality in an AT+CSQ answer (0 to 31, 99 unknown), -1 when it has none.
int SignalFromAnswer(const std::string& answer);

// How long a modem that went silent has to answer the opening AT while it is asked again:
// short, so that the first answer after the silence is not held up behind a long wait.
constexpr std::uint32_t kSilentProbeMs = 2000;

class CModemLink : public IModemLink {
public:
    CModemLink(std::string port, int baud, std::string pin, std::string smsc);
    ~CModemLink() override;
    CModemLink(const CModemLink&) = delete;
    CModemLink& operator=(const CModemLink&) = delete;
    // On the given device and clock instead of the system's (for tests).
    CModemLink(std::string port, int baud, std::string pin, std::string smsc,
               std::shared_ptr<ISerialDevice> device, std::shared_ptr<IClock> clock);

    bool Connect() override;
    void Disconnect() override;
    std::uint32_t GetLastError() const override;
    void Identify(ModemStatus& status) override;
    bool ReadNetwork(ModemStatus& status) override;
    SendAttempt Send(const std::string& to, const std::string& text,
                     const SendOptions& options) override;
    bool List(std::vector<StoredMessage>& messages) override;
    bool Delete(int index) override;
    bool EnableNotifications() override;
    int Wait(std::uint32_t ms, StoredMessage& report) override;
    void Interrupt() override;
    std::string DescribeConnectFailure() override;
    UssdOutcome Ussd(const std::string& code, const std::vector<std::string>& replies) override;

private:
    StoredMessage Current() const;
    std::string Ask(const char* command);

    std::string m_strPort;
    int m_nBaud;
    std::string m_strPin;
    std::string m_strSmsc;
    // Counts the PDUs written (each ends with Ctrl-Z), to tell a send cut off after its PDU
    // from one that never wrote it.
    std::shared_ptr<std::atomic<long>> m_pPdusWritten;
    // Interrupt writes to the pipe; only the idle wait of Wait watches it (an exchange is never
    // cut short), and Wait empties it.
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    std::shared_ptr<std::atomic<bool>> m_pIdle;
    std::unique_ptr<CGSMModem> m_pModem;
    std::shared_ptr<ISerialDevice> m_pDevice;  // injected, else the system's
    std::shared_ptr<IClock> m_pClock;
};

}  // namespace atsms::smsd

#endif
