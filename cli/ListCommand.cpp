// list [--spool DIR]: every stored message of the storages SM, ME and SR, nothing deleted.
#include "cli/Commands.h"
#include "cli/Inbox.h"
#include "cli/MessageFields.h"
#include "cli/Progress.h"
#include "cli/Session.h"
#include "cli/Spool.h"

namespace atsms::cli {

int RunList(const Invocation& invocation, const Secrets& secrets, Output& output) {
    ModemSession session(invocation, secrets, output);
    if (!session.ConnectPrepared()) {
        return 1;
    }
    CGSMModem& modem = session.Modem();
    int shown = 0;
    {
        Progress progress(session.ShowProgress(), "listing the stored messages");
        for (const std::string& storage : ReceiveStorages(modem.GetSMSStorages())) {
            if (!storage.empty() && !modem.DoSelectSMSStorage(storage.c_str())) {
                const std::uint32_t code = modem.GetLastError();
                progress.Clear();
                if (IsLineError(code)) {
                    return session.Fail();
                }
                output.Warning("storage " + storage + " cannot be chosen (error " +
                               std::to_string(code) + ")");
                continue;
            }
            const int count = modem.DoListSMS();
            if (count < 0) {
                progress.Clear();
                return session.Fail();
            }
            for (int i = 0; i < count && !output.Failed(); ++i) {
                modem.SelectListedSMS(i);
                progress.Clear();
                output.Record(StoredMessageFields(MessageFromModem(modem)));
                ++shown;
            }
        }
    }
    if (invocation.listSpool) {
        Spool spool(invocation.spool);
        for (MessageRecord part : spool.AllParts()) {
            part.storage = "spool";
            output.Record(StoredMessageFields(part));
            ++shown;
        }
    }
    if (shown == 0) {
        output.Note("no message stored");
    }
    return 0;
}

}  // namespace atsms::cli
