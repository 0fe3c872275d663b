#include "cli/Inbox.h"

#include <algorithm>

#include "cli/Utf8.h"

namespace atsms::cli {

namespace {

std::string Where(const MessageRecord& m) {
    return (m.storage.empty() ? std::string("the modem's storage") : m.storage) + " at index " +
           std::to_string(m.index);
}

std::string PartName(const MessageRecord& part) {
    return "part " + std::to_string(part.concat.part) + " of " + std::to_string(part.concat.total) +
           " from " + part.number + " (reference " + std::to_string(part.concat.reference) + ")";
}

bool IsLongPart(const MessageRecord& m) {
    return m.type == 0 && m.concat.IsPart() && m.concat.total >= 2;
}

}  // namespace

MessageRecord MessageFromModem(const CGSMModem& modem) {
    MessageRecord message;
    const int type = modem.GetRecvSMSMessageType();
    message.type = type < 0 ? kUnreadable : type;
    message.index = modem.GetRecvSMSIndex();
    message.storage = modem.GetRecvSMSStorage();
    message.storedStatus = modem.GetRecvSMSStoredStatus();
    if (message.type == kUnreadable) {
        message.pdu = modem.GetRecvSMSPDU();
        return message;
    }
    message.number = modem.GetRecvSMSSenderUTF8();
    if (message.number.empty()) {
        message.number = Windows1252ToUtf8(modem.GetRecvSMSSenderPhoneNumber());
    }
    message.text = modem.GetRecvSMSTextUTF8();
    message.serviceCentreTime = Windows1252ToUtf8(modem.GetRecvSMSServiceCentreTimestamp());
    message.dischargeTime = Windows1252ToUtf8(modem.GetRecvSMSTimestamp());
    message.serviceCentreTimeISO = modem.GetRecvSMSServiceCentreTimestampISO();
    message.dischargeTimeISO = modem.GetRecvSMSTimestampISO();
    message.status = modem.GetRecvSMSStatusReport();
    message.reference = modem.GetRecvSMSReferenceNumber();
    message.dcs = modem.GetRecvSMSDataCodingScheme();
    message.messageClass = modem.GetRecvSMSMessageClass();
    message.concat = {modem.GetRecvSMSConcatReference(), modem.GetRecvSMSConcatPart(),
                      modem.GetRecvSMSConcatTotal()};
    message.data = modem.GetRecvSMSUserData();
    return message;
}

bool IsLineError(std::uint32_t code) {
    return code == ERR_COMPORT_NOT_AVAILABLE || code == ERR_MODEM_NOT_AVAILABLE ||
           code == ERR_COMPORT_WRITE || code == ERR_COMPORT_READ || code == ERR_COMPORT_TIMEOUT;
}

std::vector<std::string> ReceiveStorages(const std::string& offered) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < offered.size()) {
        std::size_t comma = offered.find(',', start);
        if (comma == std::string::npos) {
            comma = offered.size();
        }
        if (comma > start) {
            names.push_back(offered.substr(start, comma - start));
        }
        start = comma + 1;
    }
    const auto offers = [&names](const char* wanted) {
        for (const std::string& name : names) {
            if (name == wanted) {
                return true;
            }
        }
        return false;
    };
    std::vector<std::string> chosen;
    for (const char* wanted : {"SM", "ME"}) {
        if (offers(wanted)) {
            chosen.emplace_back(wanted);
        }
    }
    // MT is SM and ME together: looked into only when neither is offered on its own.
    if (chosen.empty() && offers("MT")) {
        chosen.emplace_back("MT");
    }
    if (offers("SR")) {
        chosen.emplace_back("SR");
    }
    if (chosen.empty()) {
        chosen.push_back(std::string());
    }
    return chosen;
}

Inbox::Inbox(CGSMModem& modem, Spool& spool, Output& output, bool keep)
    : m_modem(modem), m_spool(spool), m_output(output), m_bKeep(keep) {}

// Says at the end of a pass which parts stay in the spool.
class Inbox::WaitingNotes {
public:
    explicit WaitingNotes(Inbox& inbox) : m_inbox(inbox) {}
    ~WaitingNotes() {
        for (const auto& waiting : m_inbox.m_aWaiting) {
            m_inbox.m_output.Note(waiting.second);
        }
        m_inbox.m_aWaiting.clear();
    }
    WaitingNotes(const WaitingNotes&) = delete;
    WaitingNotes& operator=(const WaitingNotes&) = delete;

private:
    Inbox& m_inbox;
};

std::string Inbox::LongKey(const MessageRecord& part) {
    return part.number + "/" + std::to_string(part.concat.reference) + "/" +
           std::to_string(part.concat.total);
}

const std::vector<std::string>& Inbox::Storages() {
    if (!m_bStoragesKnown) {
        m_aStorages = ReceiveStorages(m_modem.GetSMSStorages());
        m_bStoragesKnown = true;
    }
    return m_aStorages;
}

std::string Inbox::Key(const MessageRecord& m) {
    return m.storage + "/" + std::to_string(m.index) + "/" + m.pdu + "/" + m.number + "/" + m.text +
           "/" + m.serviceCentreTime + "/" + std::to_string(m.reference);
}

bool Inbox::Select(const std::string& storage, Pass& pass) {
    if (storage.empty() || m_modem.DoSelectSMSStorage(storage.c_str())) {
        return true;
    }
    const std::uint32_t code = m_modem.GetLastError();
    if (IsLineError(code)) {
        pass.modemFailed = true;
    } else {
        m_output.Warning("storage " + storage + " cannot be chosen (error " + std::to_string(code) +
                         ": " + ErrorText(code) + ")");
    }
    return false;
}

Inbox::Pass Inbox::HandOverAll(const Handler& handler, bool all) {
    const WaitingNotes notes(*this);
    Pass pass;
    const int spooledBefore = m_nSpooled;
    if (HandOverSpooled(handler, pass) == Handed::Stop || (!all && pass.handed > 0)) {
        return pass;
    }
    for (const std::string& storage : Storages()) {
        if (!Select(storage, pass)) {
            if (pass.modemFailed) {
                return pass;
            }
            continue;
        }
        const int count = m_modem.DoListSMS();
        if (count < 0) {
            pass.modemFailed = true;
            return pass;
        }
        for (int i = 0; i < count; ++i) {
            m_modem.SelectListedSMS(i);
            const MessageRecord message = MessageFromModem(m_modem);
            if (m_done.count(Key(message)) != 0 || !IsReceived(message)) {
                continue;
            }
            const Handed handed = Take(message, handler);
            pass.spooled = m_nSpooled - spooledBefore;
            if (handed == Handed::Stop) {
                pass.stopped = true;
                return pass;
            }
            if (handed == Handed::Yes) {
                ++pass.handed;
                if (!all) {
                    return pass;
                }
            }
        }
    }
    return pass;
}

Inbox::Pass Inbox::HandOverAt(const std::string& storage, int index, const Handler& handler) {
    const WaitingNotes notes(*this);
    Pass pass;
    if (!Select(storage, pass)) {
        return pass;
    }
    const int type = m_modem.DoReadSMSAt(index);
    if (type == 255) {
        pass.modemFailed = IsLineError(m_modem.GetLastError());
        return pass;
    }
    const MessageRecord message = MessageFromModem(m_modem);
    if (m_done.count(Key(message)) != 0 || !IsReceived(message)) {
        return pass;
    }
    const Handed handed = Take(message, handler);
    pass.stopped = handed == Handed::Stop;
    pass.handed = handed == Handed::Yes ? 1 : 0;
    return pass;
}

Inbox::Pass Inbox::HandOverDirect(const MessageRecord& report, const Handler& handler) {
    Pass pass;
    const Handed handed = handler(report);
    pass.stopped = handed == Handed::Stop;
    pass.handed = handed == Handed::Yes ? 1 : 0;
    return pass;
}

Handed Inbox::HandOverSpooled(const Handler& handler, Pass& pass) {
    for (const std::vector<MessageRecord>& parts : m_spool.CompleteMessages()) {
        const Handed handed = handler(JoinParts(parts));
        if (handed == Handed::Stop) {
            pass.stopped = true;
            return handed;
        }
        if (handed == Handed::Yes) {
            ++pass.handed;
            std::string error;
            if (!m_spool.Remove(parts.front(), error)) {
                m_output.Warning(error + "; the message may be handed over again");
            }
        }
    }
    return Handed::Yes;
}

void Inbox::Delete(const MessageRecord& message) {
    if (m_bKeep || message.index < 0) {
        m_done.insert(Key(message));
        return;
    }
    if (!m_modem.DoDeleteSMSAt(message.index)) {
        const std::uint32_t code = m_modem.GetLastError();
        m_output.Warning("the message in " + Where(message) + " could not be deleted (error " +
                         std::to_string(code) + ": " + ErrorText(code) + "); it stays stored");
        m_done.insert(Key(message));
    }
}

Handed Inbox::Take(const MessageRecord& message, const Handler& handler) {
    if (message.type == kUnreadable) {
        m_done.insert(Key(message));
        std::string error;
        const bool spooled = m_spool.KeepUnreadable(message, error);
        m_output.Warning("the message in " + Where(message) +
                         " cannot be decoded; it stays stored" +
                         (spooled ? ", its PDU is kept in " + m_spool.Directory()
                                  : ", and its PDU could not be kept: " + error));
        const Handed handed = handler(message);
        return handed == Handed::Stop ? Handed::Stop : Handed::No;
    }
    if (!IsLongPart(message)) {
        const Handed handed = handler(message);
        if (handed == Handed::Yes) {
            Delete(message);
        }
        return handed;
    }
    // A part is safe on the disk before it leaves the modem.
    const Spool::Result kept = m_spool.Add(message);
    if (kept.kind == Spool::Result::Kind::Failed) {
        // Handed over as it is and deleted, the part would be lost to its message, whose other
        // parts would then wait in the spool for ever: it stays on the modem until the spool
        // can be written.
        m_output.Warning(PartName(message) + " in " + Where(message) + " could not be kept in " +
                         m_spool.Directory() + ": " + kept.error +
                         "; it stays on the modem until the spool can be written");
        m_done.insert(Key(message));
        m_bSpoolFailed = true;
        return Handed::No;
    }
    if (!kept.displaced.empty()) {
        m_output.Warning("a message from " + message.number + " with reference " +
                         std::to_string(message.concat.reference) +
                         " was never completed; its parts kept in " + m_spool.Directory() +
                         " are handed over as they are");
        for (const MessageRecord& part : kept.displaced) {
            if (handler(part) == Handed::Stop) {
                return Handed::Stop;
            }
        }
    }
    switch (kept.kind) {
        case Spool::Result::Kind::Waiting:
            ++m_nSpooled;
            m_aWaiting.emplace_back(
                LongKey(message),
                PartName(message) + " kept in " + m_spool.Directory() + " until the others arrive");
            Delete(message);
            return Handed::No;
        case Spool::Result::Kind::Duplicate:
            Delete(message);
            return Handed::No;
        default:
            break;
    }
    // Its parts are together: none of them waits any longer.
    const std::string key = LongKey(message);
    m_aWaiting.erase(std::remove_if(m_aWaiting.begin(), m_aWaiting.end(),
                                    [&key](const auto& waiting) { return waiting.first == key; }),
                     m_aWaiting.end());
    const Handed handed = handler(JoinParts(kept.parts));
    if (handed == Handed::Stop) {
        return handed;
    }
    // The part is in the spool either way; a joined message not taken is handed over from
    // there again.
    Delete(message);
    if (handed == Handed::Yes) {
        std::string error;
        if (!m_spool.Remove(message, error)) {
            m_output.Warning(error + "; the message may be handed over again");
        }
    }
    return handed;
}

}  // namespace atsms::cli
