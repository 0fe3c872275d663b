// A message storage of the modem ("SM", "ME" or "SR"): numbered slots holding PDUs as
// hexadecimal text. Any PDU may be stored; the storage does not look inside it.
#ifndef ATSMS_SIM_STORAGE_H
#define ATSMS_SIM_STORAGE_H

#include <optional>
#include <string>
#include <vector>

namespace atsms::sim {

// The <stat> values of GSM 07.05 in PDU mode; 4 (all) selects every slot in a listing.
enum MessageStat : int {
    STAT_REC_UNREAD = 0,
    STAT_REC_READ = 1,
    STAT_STO_UNSENT = 2,
    STAT_STO_SENT = 3,
    STAT_ALL = 4,
};

// The storages of AT+CPMS: the SIM, the phone's own memory, the one for status reports, and
// "MT", not a storage of its own but the SIM's and the phone's together.
enum MessageMemory : int { MEM_SM, MEM_ME, MEM_SR, MEM_MT, MEM_COUNT };

// "SM", "ME", "SR", "MT".
const char* MemoryName(MessageMemory memory);
// The storage a name gives, case ignored; nullopt for any other name.
std::optional<MessageMemory> ParseMemory(const std::string& name);

struct StoredMessage {
    int stat = STAT_REC_UNREAD;
    std::string pdu;  // service-centre part and TPDU, upper-case hexadecimal
};

class Storage {
public:
    // Slots are numbered 1 to capacity, as on a SIM.
    explicit Storage(int capacity);

    int Capacity() const { return static_cast<int>(m_aSlots.size()); }
    int Used() const;
    bool IsValidIndex(int index) const { return index >= 1 && index <= Capacity(); }

    // Puts the message into the lowest free slot; returns its index, or 0 when full.
    int Store(int stat, const std::string& pdu);
    // nullptr for an empty slot or an index out of range.
    const StoredMessage* Find(int index) const;
    bool SetStat(int index, int stat);
    bool Erase(int index);
    void Clear();
    // Indices of the occupied slots with this stat (STAT_ALL: every one), ascending.
    std::vector<int> List(int stat) const;

private:
    struct Slot {
        bool used = false;
        StoredMessage message;
    };
    std::vector<Slot> m_aSlots;
};

}  // namespace atsms::sim

#endif
