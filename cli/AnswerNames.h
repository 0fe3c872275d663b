// Names of the modem answer codes, for the at command.
#ifndef ATSMS_CLI_ANSWER_NAMES_H
#define ATSMS_CLI_ANSWER_NAMES_H

#include <atsms/ModemAnswer.h>

namespace atsms::cli {

// "ANSWER_OK" for ANSWER_OK, and so on; "ANSWER_UNKNOWN" for a value outside the list.
const char* AnswerName(_ModemAnswerEnum answer);

}  // namespace atsms::cli

#endif
