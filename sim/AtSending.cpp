// Sending: AT+CMGS and AT+CMGW with their PDU prompt, AT+CMSS, and what the network does
// with a sent message (its reference, the loopback to the own number, the status report).
#include "sim/AtInterpreter.h"

#include "sim/AtArguments.h"
#include "sim/AtResultCodes.h"

namespace atsms::sim {

using namespace at;

namespace {

constexpr int kMaxSubmitOctets = 176;

}  // namespace

AtInterpreter::Reply AtInterpreter::DoSendMessage(const AtCommand& cmd) {
    return OpenPrompt(cmd, false);
}

AtInterpreter::Reply AtInterpreter::DoWriteMessage(const AtCommand& cmd) {
    return OpenPrompt(cmd, true);
}

// AT+CMGS=length and AT+CMGW=length[,stat]: the prompt for the PDU.
AtInterpreter::Reply AtInterpreter::OpenPrompt(const AtCommand& cmd, bool write) {
    if (std::optional<Reply> refused = RefuseUnlessSetWithSim(cmd)) {
        return *refused;
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    int length = 0;
    int stat = STAT_STO_UNSENT;
    if (args.empty() || args.size() > (write ? 2 : 1) ||
        !ParseIntIn(args[0], 1, kMaxSubmitOctets, length) ||
        (args.size() == 2 && !ParseIntIn(args[1], 0, 3, stat))) {
        return Cms(kCmsInvalidPdu);
    }
    m_prompt = Prompt{write, length, stat, ""};
    Reply r;
    r.final = Final::Prompt;
    return r;
}

AtInterpreter::Reply AtInterpreter::FinishPrompt() {
    const Prompt& p = *m_prompt;
    if (!p.write) {
        std::optional<SubmitMessage> message = ParseSubmit(p.pdu, p.length);
        if (!message) {
            return Cms(kCmsInvalidPdu);
        }
        Reply r = Send(*message, message->destination);
        if (r.final == Final::Ok) {
            r.info = {"+CMGS: " + std::to_string(r.code)};
            r.code = 0;
        }
        return r;
    }
    bool submit = p.stat == STAT_STO_UNSENT || p.stat == STAT_STO_SENT;
    if (submit ? !ParseSubmit(p.pdu, p.length) : TpduLength(p.pdu) != p.length) {
        return Cms(kCmsInvalidPdu);
    }
    int index = StorageOf(m_aCpms[CPMS_WRITE]).Store(p.stat, Upper(p.pdu));
    if (index == 0) {
        return Cms(kCmsMemoryFull);
    }
    return Ok({"+CMGW: " + std::to_string(index)});
}

// One message handed to the network: the reference it gets, the loopback, the status report.
// On success the reply's code holds the reference.
AtInterpreter::Reply AtInterpreter::Send(const SubmitMessage& message, std::string destination) {
    ++m_nSends;
    if (++m_nSendsSinceStart <= m_config.device.refusedFirstSends) {
        return Cms(kCmsUnknownError);  // still registering for the message service
    }
    auto fault = m_config.failSends.find(m_nSends);
    if (fault != m_config.failSends.end()) {
        return Cms(fault->second);
    }
    int reference = m_nNextReference;
    m_nNextReference = (m_nNextReference + 1) % 256;
    Micros now = m_clock.Now();
    Timestamp sent = m_clock.WallNow();

    if (IsOwnNumber(destination)) {
        Pending p;
        p.due = now + m_config.loopbackDelay;
        p.kind = Pending::Kind::Deliver;
        p.deliver.smsc = m_strServiceCentre;
        p.deliver.originator = m_config.ownNumber;
        p.deliver.serviceCentreTime = sent;
        p.deliver.pid = message.pid;
        p.deliver.dcs = message.dcs;
        p.deliver.udhi = message.udhi;
        p.deliver.udl = message.udl;
        p.deliver.userData = message.userData;
        m_aPending.push_back(p);
    }
    if (message.statusReportRequest) {
        Pending p;
        p.due = now + m_config.reportDelay;
        p.kind = Pending::Kind::Report;
        p.status.smsc = m_strServiceCentre;
        p.status.reference = reference;
        p.status.recipient = destination;
        p.status.serviceCentreTime = sent;
        p.status.status = m_config.reportStatus;
        m_aPending.push_back(p);
    }
    Reply r = Ok();
    r.code = reference;
    return r;
}

AtInterpreter::Reply AtInterpreter::DoSendStored(const AtCommand& cmd) {
    if (std::optional<Reply> refused = RefuseUnlessSetWithSim(cmd)) {
        return *refused;
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    int index = 0;
    StorageView storage = StorageOf(m_aCpms[CPMS_WRITE]);
    const StoredMessage* stored = FindIndexed(storage, args, index);
    if (stored == nullptr) {
        return Cms(kCmsInvalidIndex);
    }
    std::optional<SubmitMessage> message = ParseSubmit(stored->pdu, TpduLength(stored->pdu));
    if (!message) {
        return Cms(kCmsNotAllowed);  // not an outgoing message
    }
    std::string destination = message->destination;
    if (args.size() > 1 && !args[1].empty()) {
        destination = WithAddressType(args[1], args, 2);
    }
    Reply r = Send(*message, destination);
    if (r.final != Final::Ok) {
        return r;
    }
    storage.SetStat(index, STAT_STO_SENT);
    return Ok({"+CMSS: " + std::to_string(r.code)});
}

}  // namespace atsms::sim
