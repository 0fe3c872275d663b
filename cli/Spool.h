// Parts of concatenated messages kept on disk until all of them have arrived. The modem
// deletes a message once it has been read, so a part read before the others would be lost
// if the tool only held it in memory: each part is written to a file of its own (a temporary
// file renamed into place, so that a file is there whole or not at all) before anything else
// happens, and the parts are removed once the joined message has been shown.
#ifndef ATSMS_CLI_SPOOL_H
#define ATSMS_CLI_SPOOL_H

#include <string>
#include <vector>

#include "cli/MessageFields.h"

namespace atsms::cli {

class Spool {
public:
    // The folder is made (mode 0700, it holds message texts) when the first part is kept.
    explicit Spool(std::string directory);

    const std::string& Directory() const { return m_strDirectory; }

    struct Result {
        enum class Kind {
            Waiting,    // kept; parts are still missing
            Complete,   // kept, and with it every part is there: parts holds them in order
            Duplicate,  // the same part was kept already; nothing changed
            Failed,     // not kept: error says why
        };
        Kind kind = Kind::Failed;
        std::vector<MessageRecord> parts;
        // Parts of an older message under the same sender, reference and number of parts
        // that was never completed: a different text came for one of its part numbers, so
        // they were taken out of the spool to make room. Shown as they are, nothing is lost.
        std::vector<MessageRecord> displaced;
        std::string error;
    };

    // Keeps a part (concat.IsPart()); its message is that of the same sender, reference and
    // number of parts.
    Result Add(const MessageRecord& part);
    // The parts kept for the message that part belongs to, in order of their numbers.
    std::vector<MessageRecord> Parts(const MessageRecord& part) const;
    // Removes them; false with error when one could not be removed.
    bool Remove(const MessageRecord& part, std::string& error);
    // Every part kept, of every message, ordered by message and part number.
    std::vector<MessageRecord> AllParts() const;
    // The messages whose parts are all kept (a run cut short after keeping its last part
    // left them), each as its parts in order.
    std::vector<std::vector<MessageRecord>> CompleteMessages() const;
    // Keeps the raw PDU of a stored message that cannot be decoded, in a file of its own
    // named by storage, index and PDU, so that it outlives the modem; false with error when
    // it could not be written.
    bool KeepUnreadable(const MessageRecord& message, std::string& error);

private:
    std::string m_strDirectory;
};

// The message that its parts (in order) make up: the texts and data joined, the rest taken
// from the first part, and parts listing where each came from.
MessageRecord JoinParts(const std::vector<MessageRecord>& parts);

// The file form of a part: "name value" lines, with "\\", "\n" and "\r" escaped in values.
std::string SpoolFileText(const MessageRecord& part);
// False when the text is no spooled part.
bool ParseSpoolFileText(const std::string& text, MessageRecord& part);

}  // namespace atsms::cli

#endif
