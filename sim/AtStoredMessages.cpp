// The stored messages of the storage AT+CPMS reads from: AT+CMGL, AT+CMGR, AT+CMGD.
#include "sim/AtInterpreter.h"

#include <algorithm>

#include "sim/AtArguments.h"
#include "sim/AtResultCodes.h"

namespace atsms::sim {

using namespace at;

std::string AtInterpreter::HeaderOf(HeaderForm form, int index, int stat, int length,
                                    bool listing) const {
    const std::string alpha = form == HeaderForm::QuotedAlpha ? "\"\"" : "";
    const bool withIndex = listing || form == HeaderForm::IndexFirst;
    return (withIndex ? std::to_string(index) + "," : std::string()) + std::to_string(stat) + "," +
           alpha + "," + std::to_string(length);
}

const StoredMessage* AtInterpreter::FindIndexed(const StorageView& storage,
                                                const std::vector<std::string>& args,
                                                int& index) const {
    if (args.empty() || !ParseInt(args[0], index)) {
        return nullptr;
    }
    return storage.Find(index);
}

AtInterpreter::Reply AtInterpreter::DoListMessages(const AtCommand& cmd) {
    StorageView storage = StorageOf(m_aCpms[CPMS_READ]);
    if (cmd.kind == CommandKind::Test) {
        return Ok({"+CMGL: (0-4)"});
    }
    if (cmd.kind != CommandKind::Set && cmd.kind != CommandKind::Action) {
        return Error();
    }
    if (int error = CmsForLockedSim()) {
        return Cms(error);
    }
    int stat = STAT_REC_UNREAD;
    if (cmd.kind == CommandKind::Set && !ParseIntIn(cmd.args, 0, 4, stat)) {
        return Cms(kCmsInvalidPdu);
    }
    std::vector<std::string> lines;
    for (int index : storage.List(stat)) {
        const StoredMessage* m = storage.Find(index);
        int length = std::max(TpduLength(m->pdu), 0);
        lines.push_back("+CMGL: " +
                        HeaderOf(m_config.device.listHeader, index, m->stat, length, true));
        lines.push_back(m->pdu);
        if (m->stat == STAT_REC_UNREAD) {
            storage.SetStat(index, STAT_REC_READ);
        }
    }
    return Ok(lines);
}

AtInterpreter::Reply AtInterpreter::DoReadMessage(const AtCommand& cmd) {
    StorageView storage = StorageOf(m_aCpms[CPMS_READ]);
    if (std::optional<Reply> refused = RefuseUnlessSetWithSim(cmd)) {
        return *refused;
    }
    int index = 0;
    const StoredMessage* m = FindIndexed(storage, SplitArguments(cmd.args), index);
    if (m == nullptr) {
        return Cms(kCmsInvalidIndex);
    }
    std::vector<std::string> lines = {
        "+CMGR: " + HeaderOf(m_config.device.readHeader, index, m->stat,
                             std::max(TpduLength(m->pdu), 0), false),
        m->pdu};
    if (m->stat == STAT_REC_UNREAD) {
        storage.SetStat(index, STAT_REC_READ);
    }
    return Ok(lines);
}

AtInterpreter::Reply AtInterpreter::DoDeleteMessage(const AtCommand& cmd) {
    StorageView storage = StorageOf(m_aCpms[CPMS_READ]);
    if (cmd.kind == CommandKind::Test) {
        std::string used;
        for (int index : storage.List(STAT_ALL)) {
            used += (used.empty() ? "" : ",") + std::to_string(index);
        }
        return Ok({"+CMGD: (" + used + "),(0-4)"});
    }
    if (cmd.kind != CommandKind::Set) {
        return Error();
    }
    if (int error = CmsForLockedSim()) {
        return Cms(error);
    }
    std::vector<std::string> args = SplitArguments(cmd.args);
    int index = 0;
    int flag = 0;
    if (args.empty() || args.size() > 2 || !ParseInt(args[0], index) ||
        (args.size() == 2 && !ParseIntIn(args[1], 0, 4, flag))) {
        return Cms(kCmsInvalidIndex);
    }
    if (flag == 0) {
        return storage.Erase(index) ? Ok() : Cms(kCmsInvalidIndex);
    }
    // Bulk deletion: 1 read, 2 read and sent, 3 read, sent and unsent, 4 all.
    for (int i : storage.List(STAT_ALL)) {
        int stat = storage.Find(i)->stat;
        bool erase = flag == 4 || stat == STAT_REC_READ || (flag >= 2 && stat == STAT_STO_SENT) ||
                     (flag >= 3 && stat == STAT_STO_UNSENT);
        if (erase) {
            storage.Erase(i);
        }
    }
    return Ok();
}

}  // namespace atsms::sim
