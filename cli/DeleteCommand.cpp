// delete INDEX... [--storage S]: deletes stored messages by index.
#include "cli/Commands.h"
#include "cli/Inbox.h"
#include "cli/Session.h"

namespace atsms::cli {

int RunDelete(const Invocation& invocation, const Secrets& secrets, Output& output) {
    ModemSession session(invocation, secrets, output);
    if (!session.ConnectPrepared()) {
        return 1;
    }
    CGSMModem& modem = session.Modem();
    if (!invocation.storage.empty() && !modem.DoSelectSMSStorage(invocation.storage.c_str())) {
        return session.Fail();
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
