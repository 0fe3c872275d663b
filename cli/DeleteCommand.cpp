// delete INDEX... [--storage S]: deletes stored messages by index.
#include "cli/Commands.h"
#include "cli/Inbox.h"
#include "cli/Session.h"

namespace atsms::cli {

namespace {

// "SM,ME,SR" as "SM, ME, SR".
std::string Listed(const std::string& offered) {
    std::string text;
    for (const char c : offered) {
        text += c == ',' ? std::string(", ") : std::string(1, c);
    }
    return text;
}

}  // namespace

bool StorageOffered(const std::string& offered, const std::string& storage) {
    std::size_t start = 0;
    while (start <= offered.size()) {
        std::size_t comma = offered.find(',', start);
        if (comma == std::string::npos) {
            comma = offered.size();
        }
        if (offered.compare(start, comma - start, storage) == 0) {
            return true;
        }
        start = comma + 1;
    }
    return false;
}

int RunDelete(const Invocation& invocation, const Secrets& secrets, Output& output) {
    ModemSession session(invocation, secrets, output);
    if (!session.ConnectPrepared()) {
        return 1;
    }
    CGSMModem& modem = session.Modem();
    if (!invocation.storage.empty()) {
        // A storage the modem lacks is a mistake on the command line; it is named with the
        // ones there are, rather than shown as the modem's refusal.
        const std::string offered = modem.GetSMSStorages();
        if (!offered.empty() && !StorageOffered(offered, invocation.storage)) {
            return output.UsageError("the modem has no storage " + invocation.storage +
                                     "; its storages are " + Listed(offered));
        }
        if (!modem.DoSelectSMSStorage(invocation.storage.c_str())) {
            return session.Fail();
        }
    }
    int status = 0;
    for (const int index : invocation.indexes) {
        if (modem.DoDeleteSMSAt(index)) {
            output.Value("deleted", static_cast<std::int64_t>(index));
        } else if (IsLineError(modem.GetLastError())) {
            // The line failed, not the deletion: the error says so, and the rest cannot go.
            return session.Fail();
        } else {
            output.Warning("the message at index " + std::to_string(index) + " was not deleted");
            status = session.Fail();
        }
    }
    return status;
}

}  // namespace atsms::cli
