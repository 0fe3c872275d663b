// error CODE and status VALUE: the library's texts, without a modem.
#include <atsms/GSMModem.h>

#include "cli/Commands.h"
#include "cli/Utf8.h"

namespace atsms::cli {

int RunError(const Invocation& invocation, const Secrets&, Output& output) {
    const std::string text = ErrorText(invocation.errorCode);
    if (output.Json()) {
        output.Record(
            {{"code", static_cast<std::int64_t>(invocation.errorCode)}, {"message", text}});
    } else {
        output.Value("message", text);
    }
    return 0;
}

int RunStatus(const Invocation& invocation, const Secrets&, Output& output) {
    const std::string text =
        Windows1252ToUtf8(CGSMModem::GetDeliveryStatusText(invocation.statusValue));
    if (output.Json()) {
        output.Record(
            {{"status", static_cast<std::int64_t>(invocation.statusValue)}, {"status_text", text}});
    } else {
        output.Value("status_text", text);
    }
    return 0;
}

}  // namespace atsms::cli
