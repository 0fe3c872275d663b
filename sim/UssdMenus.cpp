#include "sim/UssdMenus.h"

#include "text/Escape.h"

namespace atsms::sim {

namespace {

constexpr int kDone = 0;
constexpr int kReplyWanted = 1;
constexpr int kNotSupported = 4;

// A code is what a phone's keypad gives: digits, "*", "#" and "+".
bool IsCode(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789*#+") == std::string::npos;
}

}  // namespace

bool UssdMenus::Add(const std::string& entry, std::string& error) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
        error = "expected CODE=TEXT or CODE/REPLY=TEXT";
        return false;
    }
    std::vector<std::string> path;
    const std::string keys = entry.substr(0, equals);
    for (std::size_t start = 0;;) {
        const std::size_t slash = keys.find('/', start);
        path.push_back(keys.substr(start, slash == std::string::npos ? slash : slash - start));
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    if (!IsCode(path.front())) {
        error = "a code is digits, *, # and + only";
        return false;
    }
    Node* node = &m_root;
    for (const std::string& key : path) {
        if (key.empty()) {
            error = "a reply of a menu is not empty";
            return false;
        }
        node = &node->replies[key];
    }
    node->text = Unescape(entry.substr(equals + 1));
    return true;
}

const UssdMenus::Node* UssdMenus::Find(const std::vector<std::string>& path) const {
    const Node* node = &m_root;
    for (const std::string& key : path) {
        const auto found = node->replies.find(key);
        if (found == node->replies.end()) {
            return nullptr;
        }
        node = &found->second;
    }
    return node;
}

UssdAnswer UssdMenus::Request(const std::string& text) {
    std::vector<std::string> path = m_session;
    path.push_back(text);
    m_session.clear();
    const Node* node = Find(path);
    if (node == nullptr) {
        return UssdAnswer{kNotSupported, std::string()};
    }
    if (node->replies.empty()) {
        return UssdAnswer{kDone, node->text};
    }
    m_session = path;
    return UssdAnswer{kReplyWanted, node->text};
}

}  // namespace atsms::sim
