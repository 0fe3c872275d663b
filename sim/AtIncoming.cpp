// Messages from the network: queued until they come due, stored (held while the storage is
// full) and indicated as AT+CNMI asks.
#include "sim/AtInterpreter.h"

#include <algorithm>
#include <cstdlib>

#include "sim/AtArguments.h"

namespace atsms::sim {

using namespace at;

namespace {

constexpr Micros kRetryWhileFull = std::chrono::seconds(1);

bool IsStatusReportPdu(const std::string& pdu) {
    if (pdu.size() < 2) {
        return false;
    }
    std::size_t smsc = std::strtoul(pdu.substr(0, 2).c_str(), nullptr, 16);
    std::size_t at = 2 + 2 * smsc;
    if (at + 2 > pdu.size()) {
        return false;
    }
    return (std::strtoul(pdu.substr(at, 2).c_str(), nullptr, 16) & 0x03) == 0x02;
}

}  // namespace

bool AtInterpreter::ReportsDirect() const {
    return m_config.reportStorage == ReportStorage::Direct || m_aCnmi[CNMI_DS] == 1;
}

MessageMemory AtInterpreter::ReportMemory() const {
    switch (m_config.reportStorage) {
        case ReportStorage::Sm:
            return MEM_SM;
        case ReportStorage::Me:
            return MEM_ME;
        case ReportStorage::Sr:
            return MEM_SR;
        case ReportStorage::WithMessages:
        case ReportStorage::Direct:
            break;
    }
    return ReceiveMemory();
}

MessageMemory AtInterpreter::ReceiveMemory() const {
    return m_config.device.receiveInto.value_or(m_aCpms[CPMS_RECEIVE]);
}

std::string AtInterpreter::RouteReport(const std::string& pdu) {
    if (m_aCnmi[CNMI_DS] != 1) {
        return std::string();  // a modem that stores no reports and routes none loses it
    }
    if (m_nService == 1) {
        ++m_nUnacknowledged;
    }
    return Indicate("+CDS: " + std::to_string(std::max(TpduLength(pdu), 0)), pdu);
}

std::string AtInterpreter::Indicate(const std::string& line, const std::string& pdu) {
    if (m_aCnmi[CNMI_MODE] == 0) {
        // Mode 0 keeps indications in the TA; when its buffer is full the oldest goes.
        if (m_aBuffered.size() >= kMaxBufferedIndications) {
            m_aBuffered.erase(m_aBuffered.begin());
        }
        m_aBuffered.push_back(Indication{line, pdu});
        return std::string();
    }
    if (m_config.indicationsInsideAnswers) {
        m_strHeld += FrameIndication(Indication{line, pdu});
        return std::string();
    }
    return FrameIndication(Indication{line, pdu});
}

std::string AtInterpreter::FrameIndication(const Indication& indication) const {
    std::string text = Unsolicited(indication.line);
    if (!indication.pdu.empty()) {
        text += indication.pdu + std::string{Cr(), Lf()};
    }
    return text;
}

std::optional<std::string> AtInterpreter::TryStore(const std::string& pdu, int stat,
                                                   std::optional<MessageMemory> memory) {
    bool report = IsStatusReportPdu(pdu);
    if (report && !memory && ReportsDirect()) {
        return RouteReport(pdu);
    }
    MessageMemory target = memory ? *memory : report ? ReportMemory() : ReceiveMemory();
    StorageView storage = StorageOf(target);
    int index = storage.Store(stat, pdu);
    if (index == 0) {
        return std::nullopt;
    }
    // The indication names the storage that took it, "SM" or "ME" rather than "MT".
    std::string where = Quote(MemoryName(storage.MemoryOf(index))) + "," +
                        std::to_string(storage.LocalIndex(index));
    if (report && m_aCnmi[CNMI_DS] == 2) {
        return Indicate("+CDSI: " + where);
    }
    if (!report && m_aCnmi[CNMI_MT] >= 1) {
        return Indicate("+CMTI: " + where);
    }
    return std::string();
}

std::string AtInterpreter::Incoming(const std::string& pdu, int stat,
                                    std::optional<MessageMemory> memory) {
    Pending p;
    p.due = m_clock.Now();
    p.pdu = Upper(pdu);
    p.stat = stat;
    p.memory = memory;
    m_aPending.push_back(p);
    return RunDue();
}

std::string AtInterpreter::IncomingText(const std::string& originator, const std::string& text) {
    return Incoming(
        BuildDeliver(MakeTextDeliver(m_strServiceCentre, originator, text, m_clock.WallNow())));
}

std::string AtInterpreter::IncomingTextRequest(const TextRequest& request) {
    std::vector<DeliverFields> delivers;
    std::string error;
    MakeTextDelivers(request, m_strServiceCentre, m_clock.WallNow(), delivers, error);
    std::string indications;
    for (const DeliverFields& fields : delivers) {
        indications += Incoming(BuildDeliver(fields));
    }
    return indications;
}

std::string AtInterpreter::IncomingStatusReport(int reference, int status,
                                                const std::string& recipient) {
    StatusReportFields fields;
    fields.smsc = m_strServiceCentre;
    fields.reference = reference;
    fields.recipient = recipient;
    fields.serviceCentreTime = m_clock.WallNow();
    fields.dischargeTime = fields.serviceCentreTime;
    fields.status = status;
    return Incoming(BuildStatusReport(fields));
}

std::string AtInterpreter::RunDue() {
    std::string out;
    if (!m_bPlugged) {
        return out;  // the network keeps them until the modem is back
    }
    out += RunDueUssd();
    Micros now = m_clock.Now();
    std::stable_sort(m_aPending.begin(), m_aPending.end(),
                     [](const Pending& a, const Pending& b) { return a.due < b.due; });
    for (Pending& p : m_aPending) {
        if (p.due > now) {
            break;
        }
        if (p.kind == Pending::Kind::Deliver) {
            p.pdu = BuildDeliver(p.deliver);
        } else if (p.kind == Pending::Kind::Report) {
            p.status.dischargeTime = m_clock.WallNow();
            p.pdu = BuildStatusReport(p.status);
        }
        p.kind = Pending::Kind::Pdu;
        if (std::optional<std::string> indication = TryStore(p.pdu, p.stat, p.memory)) {
            out += *indication;
            p.pdu.clear();
            p.due = Micros::max();  // done; removed below
        } else {
            p.due = now + kRetryWhileFull;  // the network holds it until there is room
        }
    }
    m_aPending.erase(std::remove_if(m_aPending.begin(), m_aPending.end(),
                                    [](const Pending& p) { return p.due == Micros::max(); }),
                     m_aPending.end());
    return out;
}

std::string AtInterpreter::Tick() {
    std::string out = RunDue();
    return out + DueDeviceLines();
}

std::optional<Micros> AtInterpreter::NextEvent() const {
    std::optional<Micros> next;
    if (!m_bPlugged) {
        return next;
    }
    for (const Pending& p : m_aPending) {
        if (!next || p.due < *next) {
            next = p.due;
        }
    }
    for (const auto& due : m_aUssdDue) {
        if (!next || due.first < *next) {
            next = due.first;
        }
    }
    std::optional<Micros> line = NextDeviceLine();
    if (line && (!next || *line < *next)) {
        next = line;
    }
    return next;
}

}  // namespace atsms::sim
