// The messages of send --batch: one JSON object per line, {"to":NUMBER,"text":TEXT} with the
// optional fields status_report, flash (true or false) and validity (a duration as --validity
// takes it, such as "12h").
#ifndef ATSMS_CLI_BATCH_H
#define ATSMS_CLI_BATCH_H

#include <string>
#include <vector>

#include "cli/Options.h"

namespace atsms::cli {

// Whether this build reads batches (it needs nlohmann-json).
bool BatchSupported();

// The messages of the lines of text; blank lines are skipped, and a field a line leaves out
// comes from defaults. False with error naming the line ("line 3: ...") when a line is no JSON
// object, lacks "to" or "text", has a field of the wrong type or one it does not know.
bool ParseBatch(const std::string& text, const OutgoingMessage& defaults,
                std::vector<OutgoingMessage>& out, std::string& error);

}  // namespace atsms::cli

#endif
