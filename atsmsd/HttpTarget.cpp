#include "atsmsd/HttpTarget.h"

namespace atsms::smsd {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool Decode(std::string_view text, bool plusIsSpace, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            if (i + 2 >= text.size()) {
                return false;
            }
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return false;
            }
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += plusIsSpace && c == '+' ? ' ' : c;
        }
    }
    return true;
}

}  // namespace

bool SplitTarget(std::string_view target, std::string& path,
                 std::multimap<std::string, std::string>& params) {
    params.clear();
    if (target.empty() || target[0] != '/') {
        return false;
    }
    const std::size_t question = target.find('?');
    if (!Decode(target.substr(0, question), false, path)) {
        return false;
    }
    if (question == std::string_view::npos) {
        return true;
    }
    std::string_view query = target.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) {
            continue;
        }
        const std::size_t equals = pair.find('=');
        std::string name;
        std::string value;
        if (!Decode(pair.substr(0, equals), true, name) ||
            (equals != std::string_view::npos && !Decode(pair.substr(equals + 1), true, value))) {
            return false;
        }
        params.emplace(std::move(name), std::move(value));
    }
    return true;
}

}  // namespace atsms::smsd
