// The commands of atsms. Each returns the exit status: 0 success, 1 the operation failed,
// 2 a usage error.
#ifndef ATSMS_CLI_COMMANDS_H
#define ATSMS_CLI_COMMANDS_H

#include <optional>
#include <string>

#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Secrets.h"

namespace atsms {
class CSMSPDU;
struct SubmitOptions;
}  // namespace atsms

namespace atsms::cli {

// Runs the command of the invocation.
int RunCommand(const Invocation& invocation, const Secrets& secrets, Output& output);

// The commands' own functions, one file each; CommandTable() names them.
int RunSend(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunRead(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunInfo(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunAt(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunUnlock(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunError(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunStatus(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunPduEncode(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunPduDecode(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunList(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunDelete(const Invocation& invocation, const Secrets& secrets, Output& output);
// Whether storage is one of the names the modem offers, as GetSMSStorages gives them
// ("SM,ME,SR").
bool StorageOffered(const std::string& offered, const std::string& storage);
int RunListen(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunPorts(const Invocation& invocation, const Secrets& secrets, Output& output);
int RunUssd(const Invocation& invocation, const Secrets& secrets, Output& output);

// An operand on its way to the modem: UTF-8 in, Windows-1252 out. For a message text,
// each character that the GSM alphabet cannot carry is named in a warning (it becomes
// "@"), or refused with --strict. False after a usage error has been reported.
bool TextForModem(const std::string& utf8, const char* what, bool messageText,
                  const GlobalOptions& options, Output& output, std::string& out);

// The codec's options for the message of send and pdu encode: --status-report, --unicode,
// --gsm7, --flash and --validity.
SubmitOptions MessageOptions(const Invocation& invocation);

// What keeps TEXT (the second operand of send and pdu encode) from going out as the options
// ask: it holds U+0000, it is not UTF-8, it has a character that the GSM 7-bit alphabet lacks under
// --gsm7, or it needs more than 255 parts; "" when it can be sent.
std::string MessageTextProblem(const Invocation& invocation);

// "gsm7" or "ucs2", for the alphabet of an encoded message.
const char* EncodingName(int alphabet);

// What a decoded PDU lacks because it was cut short ("its status"), or "" when whole.
std::string WhatIsMissing(const CSMSPDU& pdu);

// The line listen prints for a message without --json: its type, sender, time and text on
// one line, line ends and backslashes escaped.
struct MessageRecord;
std::string ListenLine(const MessageRecord& message);

// After a read that took no message: true when the modem's last answer shows an empty
// storage (a final OK alone), false when the listing or the read itself failed.
bool StorageWasEmpty(const std::string& lastAnswer);

// The operator field of a "+COPS:" answer ("23102" from +COPS: 0,2,"23102"), if any.
std::optional<std::string> OperatorFromAnswer(const std::string& answer);

}  // namespace atsms::cli

#endif
