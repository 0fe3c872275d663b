#include "sim/Storage.h"

#include <cctype>

namespace atsms::sim {

namespace {

constexpr const char* kMemoryNames[MEM_COUNT] = {"SM", "ME", "SR", "MT"};

}  // namespace

const char* MemoryName(MessageMemory memory) {
    return memory >= 0 && memory < MEM_COUNT ? kMemoryNames[memory] : "";
}

std::optional<MessageMemory> ParseMemory(const std::string& name) {
    std::string upper;
    for (char c : name) {
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    for (int m = 0; m < MEM_COUNT; ++m) {
        if (upper == kMemoryNames[m]) {
            return static_cast<MessageMemory>(m);
        }
    }
    return std::nullopt;
}

Storage::Storage(int capacity) : m_aSlots(static_cast<std::size_t>(capacity > 0 ? capacity : 0)) {}

int Storage::Used() const {
    int used = 0;
    for (const Slot& slot : m_aSlots) {
        used += slot.used ? 1 : 0;
    }
    return used;
}

int Storage::Store(int stat, const std::string& pdu) {
    for (std::size_t i = 0; i < m_aSlots.size(); ++i) {
        if (!m_aSlots[i].used) {
            m_aSlots[i].used = true;
            m_aSlots[i].message = StoredMessage{stat, pdu};
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

const StoredMessage* Storage::Find(int index) const {
    if (!IsValidIndex(index) || !m_aSlots[static_cast<std::size_t>(index - 1)].used) {
        return nullptr;
    }
    return &m_aSlots[static_cast<std::size_t>(index - 1)].message;
}

bool Storage::SetStat(int index, int stat) {
    if (Find(index) == nullptr) {
        return false;
    }
    m_aSlots[static_cast<std::size_t>(index - 1)].message.stat = stat;
    return true;
}

bool Storage::Erase(int index) {
    if (Find(index) == nullptr) {
        return false;
    }
    m_aSlots[static_cast<std::size_t>(index - 1)] = Slot{};
    return true;
}

void Storage::Clear() {
    for (Slot& slot : m_aSlots) {
        slot = Slot{};
    }
}

std::vector<int> Storage::List(int stat) const {
    std::vector<int> indices;
    for (std::size_t i = 0; i < m_aSlots.size(); ++i) {
        const Slot& slot = m_aSlots[i];
        if (slot.used && (stat == STAT_ALL || slot.message.stat == stat)) {
            indices.push_back(static_cast<int>(i) + 1);
        }
    }
    return indices;
}

}  // namespace atsms::sim
