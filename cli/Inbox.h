// The received messages handed over at least once: each leaves the modem only after it was
// handed over (written out and flushed, or taken by a program). Parts of a long message go
// into the spool (synced to the disk) before they leave the modem, and the joined message is
// handed over once its last part is there; the parts leave the spool only after that. A part
// that the spool cannot take stays on the modem.
// Outgoing messages that the modem keeps are left alone; a message that cannot be decoded is
// reported with its raw PDU, kept in the spool and left stored.
#ifndef ATSMS_CLI_INBOX_H
#define ATSMS_CLI_INBOX_H

#include <atsms/GSMModem.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/MessageFields.h"
#include "cli/Output.h"
#include "cli/Spool.h"

namespace atsms::cli {

// What became of a message handed over.
enum class Handed {
    Yes,   // taken: it may leave the modem
    No,    // not taken: it stays and is handed over again later
    Stop,  // it could not be written out: nothing more is handed over
};

using Handler = std::function<Handed(const MessageRecord&)>;

// The last message the modem object read, listed or was handed directly, in UTF-8.
MessageRecord MessageFromModem(const CGSMModem& modem);

// Whether the error code says that the modem or its line is gone rather than that the modem
// refused one command.
bool IsLineError(std::uint32_t code);

// The storages to look into among those offered (comma separated): SM, ME and SR, each once;
// MT (SM and ME together) only when neither SM nor ME is offered; {""} (the modem's default)
// when none of them is.
std::vector<std::string> ReceiveStorages(const std::string& offered);

class Inbox {
public:
    // keep: nothing is deleted from the modem.
    Inbox(CGSMModem& modem, Spool& spool, Output& output, bool keep);

    struct Pass {
        int handed = 0;            // messages handed over
        int spooled = 0;           // parts kept in the spool until the others come
        bool modemFailed = false;  // the modem stopped answering or the line is gone
        bool stopped = false;      // the handler said Stop
    };

    // The complete messages waiting in the spool, then every storage; with all false it ends
    // after the first message handed over.
    Pass HandOverAll(const Handler& handler, bool all);
    // The message announced at storage and index.
    Pass HandOverAt(const std::string& storage, int index, const Handler& handler);
    // A status report the modem handed over directly (it is not stored anywhere).
    Pass HandOverDirect(const MessageRecord& report, const Handler& handler);

    const std::vector<std::string>& Storages();
    // Whether a part could not be kept in the spool (a full disk, a folder that cannot be
    // written): it was left on the modem, and the command ends with status 1.
    bool SpoolFailed() const { return m_bSpoolFailed; }

private:
    Handed Take(const MessageRecord& message, const Handler& handler);
    Handed HandOverSpooled(const Handler& handler, Pass& pass);
    // Deletes a message that was handed over; a refusal is said, and the message is not
    // handed over again in this run.
    void Delete(const MessageRecord& message);
    bool Select(const std::string& storage, Pass& pass);
    static std::string Key(const MessageRecord& message);
    // The parts taken into the spool are said at the end of a pass, and only those whose
    // message did not come together in it.
    class WaitingNotes;
    static std::string LongKey(const MessageRecord& part);
    std::vector<std::pair<std::string, std::string>> m_aWaiting;  // LongKey, note

    CGSMModem& m_modem;
    Spool& m_spool;
    Output& m_output;
    bool m_bKeep;
    bool m_bStoragesKnown = false;
    int m_nSpooled = 0;  // parts taken into the spool so far
    bool m_bSpoolFailed = false;
    std::vector<std::string> m_aStorages;
    // Messages not to be handed over again in this run: deletion refused, unreadable, or all
    // of them with keep.
    std::set<std::string> m_done;
};

}  // namespace atsms::cli

#endif
