#include "modem/StorageOffer.h"

#include <algorithm>

#include "text/Trim.h"

namespace atsms {

namespace {

// The names of a comma-separated list, quotes, parentheses and blanks around each dropped.
std::vector<std::string> NamesOf(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) {
            comma = list.size();
        }
        const std::string_view field =
            Trim(std::string_view(list).substr(start, comma - start), " \t\"()");
        if (!field.empty()) {
            names.emplace_back(field);
        }
        start = comma + 1;
    }
    return names;
}

}  // namespace

std::vector<std::string> OfferedStorages(const std::string& answer) {
    std::size_t from = answer.find("+CPMS:");
    if (from == std::string::npos) {
        return {};  // a final result alone, or an error
    }
    from += 6;
    const std::size_t to = answer.find_first_of("\r\n", from);
    const std::string line =
        answer.substr(from, to == std::string::npos ? std::string::npos : to - from);
    std::vector<std::string> names;
    const std::size_t open = line.find('(');
    if (open != std::string::npos) {
        const std::size_t close = line.find(')', open);
        names = NamesOf(line.substr(
            open + 1, close == std::string::npos ? std::string::npos : close - open - 1));
    } else {
        names = NamesOf(line);
        if (names.size() >= 3 && names.size() % 3 == 0) {
            names.resize(names.size() / 3);
        }
    }
    std::vector<std::string> once;
    for (std::string& name : names) {
        if (std::find(once.begin(), once.end(), name) == once.end()) {
            once.push_back(std::move(name));
        }
    }
    return once;
}

}  // namespace atsms
