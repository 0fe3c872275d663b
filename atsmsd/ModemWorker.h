// One modem's worker: its own thread and connection. It connects and prepares the modem
// (again, with a growing pause, after the modem went away), sends the queued messages one at a
// time by the crash-safety rules, stores what the modem received before deleting it there,
// and matches the status reports. A SIM that refuses the PIN stops the worker for good.
// Between sends it waits on its modem until the next due message or listing, and work (the
// wakeup's Notify: a message queued, a modem coming up or going) ends the wait at once.
// What the database cannot take (a full disk) is not lost: a received message or status
// report stays on the modem until it is stored, and what a send came to is kept and recorded
// once the database takes it, before the worker claims anything more.
#ifndef ATSMS_SMSD_MODEM_WORKER_H
#define ATSMS_SMSD_MODEM_WORKER_H

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "atsmsd/Config.h"
#include "atsmsd/DatabaseCondition.h"
#include "atsmsd/Log.h"
#include "atsmsd/ModemBoard.h"
#include "atsmsd/ModemLink.h"
#include "atsmsd/Store.h"
#include "atsmsd/UssdDesk.h"
#include "atsmsd/Wakeup.h"

namespace atsms::smsd {

struct WorkerPolicy {
    int attempts = 5;
    std::int64_t retryDelayMs = 10'000;
    std::int64_t retryMaxDelayMs = 600'000;
    std::int64_t reconnectDelayMs = 500;
    std::int64_t reconnectMaxDelayMs = 10'000;
    HookPlan hooks;
};

// The send options of a message: its own, else the modem's defaults.
SendOptions OptionsFor(const OutgoingRequest& request, const ModemConfig& modem);

class CModemWorker {
public:
    // Makes the worker's one link at its first connection; every reconnect uses that link.
    using LinkFactory = std::function<std::unique_ptr<IModemLink>()>;
    using Clock = std::function<std::int64_t()>;

    CModemWorker(ModemConfig modem, WorkerPolicy policy, IStore& store, CModemBoard& board,
                 CLog& log, CWakeup& wakeup, LinkFactory makeLink, Clock now);
    ~CModemWorker();
    CModemWorker(const CModemWorker&) = delete;
    CModemWorker& operator=(const CModemWorker&) = delete;

    // What names the PIN's configuration (SecretFileFingerprint): a refusal of the PIN is
    // remembered in the database with it, and a worker whose fingerprint was refused before
    // stops without entering the PIN.
    void SetPinFingerprint(std::string fingerprint) {
        m_strPinFingerprint = std::move(fingerprint);
    }
    // Where the API's USSD requests for this modem wait (none: no requests); before Start.
    void SetUssdDesk(CUssdDesk* desk) { m_pUssdDesk = desk; }
    void Start();
    // Waits for the thread, which ends after the exchange in progress once wakeup stops.
    void Join();

    // The steps of the thread, one at a time (the tests drive them).
    // Opens and prepares the modem; false when it could not (or it is stopped).
    bool Connect();
    // Stores every received message and matches every status report in the modem's storage,
    // deleting each from the modem after the database committed it (a report only once every
    // send's outcome is recorded, else it would match nothing); false when the modem is gone.
    bool ReceiveStored();
    // Sends the next due message, if any; false when there was none, the modem is gone, or
    // an earlier outcome is not recorded yet. A send that went out is recorded together with
    // the claim of the message after it (one commit), which the next call sends.
    bool SendNext();
    // A message claimed with the last send's record and not sent yet goes back to the queue
    // (the worker stops or lost its modem); false when the store did not take it back.
    bool ReleaseHeld();
    // Handles a notification or waits for one up to ms; false when the modem is gone.
    bool WaitForModem(std::uint32_t ms);
    // When the worker must look again unless woken: the next listing of the modem's storage,
    // or the time the next message this modem may take is due (a retry, a send_at, a limit
    // opening, an expiry). A due message that SendNext did not take is another modem's: it
    // is looked at again after a second.
    std::int64_t NextLookAt();
    // Runs the API's next USSD request for this modem, if one waits; false when none did.
    bool ServeUssd();
    // Runs the balance code when it is due (at the first connection, then every interval)
    // and shows its answer on the board; false when it was not due.
    bool CheckBalance();
    // Reads the operator and the signal again when a minute passed since the last reading
    // (the connection's identification is the first) and shows them on the board; false when
    // it was not due.
    bool RefreshNetwork();
    bool IsConnected() const { return m_bConnected; }
    bool IsStopped() const { return m_bStopped; }

private:
    void Run();
    void Lost(const std::string& why);
    void Stop(const std::string& reason);
    // What a send came to (sent, failed, unknown, or queued again at nextAttemptAt).
    struct Outcome {
        std::int64_t id = 0;
        MessageState state = MessageState::Sent;
        std::string error;
        std::vector<int> references;
        bool statusReport = false;
        std::int64_t at = 0;
        std::int64_t nextAttemptAt = 0;
    };
    // Records it, else keeps it for later.
    void Keep(Outcome outcome);
    // Records a send that went out and, while the worker goes on sending, claims the next
    // message in the same commit.
    void RecordAndClaimNext(Outcome outcome);
    bool Record(const Outcome& outcome);
    // Records the kept outcomes, then the kept status reports, in order, at most every
    // second while the database refuses; true when nothing is left.
    bool CatchUp();
    // A status report into the store; false when the store did not commit it (kept says
    // what becomes of it then).
    bool ApplyReport(const StoredMessage& report, const char* kept);
    // One handed over by the modem ("+CDS:"): it exists only here until it is stored.
    void HandleReport(const StoredMessage& report);
    void WritesSucceed();

    ModemConfig m_modem;
    WorkerPolicy m_policy;
    IStore& m_store;
    CModemBoard& m_board;
    CLog& m_log;
    CWakeup& m_wakeup;
    LinkFactory m_makeLink;
    Clock m_now;
    // m_pLink is set under m_linkMutex, which the wakeup's listener takes to interrupt it.
    std::mutex m_linkMutex;
    std::unique_ptr<IModemLink> m_pLink;
    int m_nListener = 0;
    bool m_bConnected = false;
    bool m_bStopped = false;
    bool m_bListDue = true;
    bool m_bRefusalChecked = false;
    std::string m_strPinFingerprint;
    // Why the last connect failed, as logged; empty while connected.
    std::string m_strFailure;
    std::int64_t m_llLastListAt = 0;
    // Stored messages passed over (unreadable, outgoing), so that each is logged once.
    std::set<std::string> m_passedOver;
    CUssdDesk* m_pUssdDesk = nullptr;
    std::int64_t m_llBalanceAt = -1;  // when the balance code last ran, -1 never
    std::int64_t m_llNetworkAt = 0;   // when the operator and signal were last read
    CDatabaseCondition m_database;
    std::deque<Outcome> m_unrecorded;
    // Claimed (committed as sending) with the last send's record; the next one to send.
    std::optional<Message> m_held;
    std::deque<StoredMessage> m_unstoredReports;
    std::int64_t m_llCatchUpAt = 0;
    std::thread m_thread;
};

}  // namespace atsms::smsd

#endif
