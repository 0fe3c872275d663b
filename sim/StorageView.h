// The storages as the message commands see them: one storage, or "MT", the SIM's storage
// and the phone's taken together, the phone's slots numbered after the SIM's.
#ifndef ATSMS_SIM_STORAGE_VIEW_H
#define ATSMS_SIM_STORAGE_VIEW_H

#include <string>
#include <vector>

#include "sim/Storage.h"

namespace atsms::sim {

class StorageView {
public:
    // second may be null: the view is then first alone.
    StorageView(Storage& first, MessageMemory firstMemory, Storage* second = nullptr,
                MessageMemory secondMemory = MEM_ME);

    int Capacity() const;
    int Used() const;
    // Into the first storage, or the second when the first is full; 0 when both are.
    int Store(int stat, const std::string& pdu);
    const StoredMessage* Find(int index) const;
    bool SetStat(int index, int stat);
    bool Erase(int index);
    // The occupied indices with this stat (STAT_ALL: every one), ascending.
    std::vector<int> List(int stat) const;
    // The storage and its own index that an index of the view stands for.
    MessageMemory MemoryOf(int index) const;
    int LocalIndex(int index) const;

private:
    Storage& m_first;
    MessageMemory m_eFirst;
    Storage* m_pSecond;
    MessageMemory m_eSecond;
};

}  // namespace atsms::sim

#endif
