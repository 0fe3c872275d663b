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

std::optional<std::string> AtInterpreter::TryStore(const std::string& pdu, int stat) {
    int index = m_storage.Store(stat, pdu);
    if (index == 0) {
        return std::nullopt;
    }
    bool report = IsStatusReportPdu(pdu);
    int mt = m_aCnmi[CNMI_MT];
    int ds = m_aCnmi[CNMI_DS];
    if (report && ds >= 1) {
        return Unsolicited("+CDSI: \"SM\"," + std::to_string(index));
    }
    if (!report && mt >= 1) {
        return Unsolicited("+CMTI: \"SM\"," + std::to_string(index));
    }
    return std::string();
}

std::string AtInterpreter::Incoming(const std::string& pdu, int stat) {
    Pending p;
    p.due = m_clock.Now();
    p.pdu = Upper(pdu);
    p.stat = stat;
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
        if (std::optional<std::string> indication = TryStore(p.pdu, p.stat)) {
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
    return RunDue();
}

std::optional<Micros> AtInterpreter::NextEvent() const {
    std::optional<Micros> next;
    for (const Pending& p : m_aPending) {
        if (!next || p.due < *next) {
            next = p.due;
        }
    }
    return next;
}

}  // namespace atsms::sim
