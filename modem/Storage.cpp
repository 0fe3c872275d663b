// The message storages: which the modem offers, the one chosen for listing, reading and
// deleting (AT+CPMS), and its used and total slots.
#include <atsms/GSMModem.h>

#include <string>
#include <vector>

#include "modem/ModemExtras.h"
#include "modem/StorageOffer.h"
#include "modem/TextUtil.h"
#include "text/Decimal.h"
#include "text/Trim.h"

namespace {

// Letters and digits, as storage names are ("SM", "ME", "MT", "SR", "BM", "TA").
bool IsStorageName(const std::string& name) {
    if (name.empty() || name.size() > 8) {
        return false;
    }
    for (const char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter && !(c >= '0' && c <= '9')) {
            return false;
        }
    }
    return true;
}

// The fields behind the colon of an information line, split at the commas.
std::vector<std::string> FieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    const std::size_t colon = line.find(':');
    std::size_t start = colon == std::string::npos ? 0 : colon + 1;
    for (std::size_t comma = line.find(',', start); comma != std::string::npos;
         comma = line.find(',', start)) {
        fields.emplace_back(
            atsms::TrimWhiteSpace(std::string_view(line).substr(start, comma - start)));
        start = comma + 1;
    }
    fields.emplace_back(atsms::TrimWhiteSpace(std::string_view(line).substr(start)));
    return fields;
}

}  // namespace

bool CGSMModem::DoSelectSMSStorage(const char* storage) {
    const std::string name = atsms::SafeText(storage);
    if (!IsSafeArgument(name, IsStorageName) || !EnsurePrepared()) {
        return false;
    }
    std::string info;
    if (!DoQuery("AT+CPMS=\"" + name + "\"\r", info)) {
        return false;
    }
    if (m_pExtras) {
        // "+CPMS: used1,total1,used2,total2,used3,total3"; the first pair is the storage
        // just chosen.
        const std::vector<std::string> fields = FieldsOf(info);
        int used = -1;
        int total = -1;
        if (fields.size() < 2 ||
            !atsms::ParseBoundedDecimal(fields[0], 0, 65535, atsms::DecimalSign::kNone, used) ||
            !atsms::ParseBoundedDecimal(fields[1], 0, 65535, atsms::DecimalSign::kNone, total)) {
            used = -1;
            total = -1;
        }
        m_pExtras->m_strStorage = name;
        m_pExtras->m_nStorageUsed = used;
        m_pExtras->m_nStorageTotal = total;
    }
    return true;
}

std::string CGSMModem::GetSMSStorages() {
    std::string info;
    if (!EnsurePrepared() || !DoQuery("AT+CPMS=?\r", info)) {
        return std::string();
    }
    std::string names;
    for (const std::string& name : atsms::OfferedStorages(info)) {
        names += (names.empty() ? "" : ",") + name;
    }
    return names;
}

int CGSMModem::GetSMSStorageUsed() const {
    return m_pExtras ? m_pExtras->m_nStorageUsed : -1;
}

int CGSMModem::GetSMSStorageTotal() const {
    return m_pExtras ? m_pExtras->m_nStorageTotal : -1;
}
