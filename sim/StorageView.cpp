#include "sim/StorageView.h"

namespace atsms::sim {

StorageView::StorageView(Storage& first, MessageMemory firstMemory, Storage* second,
                         MessageMemory secondMemory)
    : m_first(first), m_eFirst(firstMemory), m_pSecond(second), m_eSecond(secondMemory) {}

int StorageView::Capacity() const {
    return m_first.Capacity() + (m_pSecond ? m_pSecond->Capacity() : 0);
}

int StorageView::Used() const {
    return m_first.Used() + (m_pSecond ? m_pSecond->Used() : 0);
}

int StorageView::Store(int stat, const std::string& pdu) {
    if (int index = m_first.Store(stat, pdu)) {
        return index;
    }
    if (m_pSecond == nullptr) {
        return 0;
    }
    int index = m_pSecond->Store(stat, pdu);
    return index == 0 ? 0 : m_first.Capacity() + index;
}

const StoredMessage* StorageView::Find(int index) const {
    if (index <= m_first.Capacity() || m_pSecond == nullptr) {
        return m_first.Find(index);
    }
    return m_pSecond->Find(index - m_first.Capacity());
}

bool StorageView::SetStat(int index, int stat) {
    if (index <= m_first.Capacity() || m_pSecond == nullptr) {
        return m_first.SetStat(index, stat);
    }
    return m_pSecond->SetStat(index - m_first.Capacity(), stat);
}

bool StorageView::Erase(int index) {
    if (index <= m_first.Capacity() || m_pSecond == nullptr) {
        return m_first.Erase(index);
    }
    return m_pSecond->Erase(index - m_first.Capacity());
}

std::vector<int> StorageView::List(int stat) const {
    std::vector<int> indices = m_first.List(stat);
    if (m_pSecond != nullptr) {
        for (int index : m_pSecond->List(stat)) {
            indices.push_back(m_first.Capacity() + index);
        }
    }
    return indices;
}

MessageMemory StorageView::MemoryOf(int index) const {
    return m_pSecond != nullptr && index > m_first.Capacity() ? m_eSecond : m_eFirst;
}

int StorageView::LocalIndex(int index) const {
    return m_pSecond != nullptr && index > m_first.Capacity() ? index - m_first.Capacity() : index;
}

}  // namespace atsms::sim
