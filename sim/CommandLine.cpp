#include "sim/CommandLine.h"

#include <cctype>
#include <cstring>

#include "text/Trim.h"

namespace atsms::sim {

namespace {

bool IsExtendedPrefix(char c) {
    return c != '\0' && std::strchr("+^%$*!#", c) != nullptr;
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || (c != '\0' && std::strchr("!%-./:_", c));
}

char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::string Digits(const std::string& s, std::size_t& pos) {
    std::string digits;
    while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
        digits += s[pos++];
    }
    return digits;
}

// What follows a command name: "=?" tests, "?" reads, "=" sets; nothing is an action.
CommandKind TakeKind(const std::string& s, std::size_t& pos) {
    if (s.compare(pos, 2, "=?") == 0) {
        pos += 2;
        return CommandKind::Test;
    }
    if (pos < s.size() && s[pos] == '?') {
        ++pos;
        return CommandKind::Read;
    }
    if (pos < s.size() && s[pos] == '=') {
        ++pos;
        return CommandKind::Set;
    }
    return CommandKind::Action;
}

// Extended command arguments run to the next ";" outside a string.
std::optional<std::string> TakeArguments(const std::string& s, std::size_t& pos) {
    std::string args;
    bool quoted = false;
    while (pos < s.size() && (quoted || s[pos] != ';')) {
        if (s[pos] == '"') {
            quoted = !quoted;
        }
        args += s[pos++];
    }
    if (quoted) {
        return std::nullopt;
    }
    return std::string(Trim(args, kBlanks));
}

}  // namespace

std::optional<std::vector<AtCommand>> ParseCommandLine(const std::string& body) {
    std::vector<AtCommand> commands;
    std::size_t pos = 0;
    while (pos < body.size()) {
        char c = body[pos];
        if (c == ' ' || c == '\t' || c == ';') {
            ++pos;
            continue;
        }
        AtCommand cmd;
        if (IsExtendedPrefix(c)) {
            cmd.name += c;
            ++pos;
            while (pos < body.size() && IsNameChar(body[pos])) {
                cmd.name += Upper(body[pos++]);
            }
            if (cmd.name.size() < 2) {
                return std::nullopt;
            }
            cmd.kind = TakeKind(body, pos);
            if (cmd.kind == CommandKind::Set) {
                std::optional<std::string> args = TakeArguments(body, pos);
                if (!args) {
                    return std::nullopt;
                }
                cmd.args = *args;
            }
            // Anything but the end or ";" may not follow an extended command.
            while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) {
                ++pos;
            }
            if (pos < body.size() && body[pos] != ';') {
                return std::nullopt;
            }
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '&') {
            cmd.name += Upper(c);
            ++pos;
            if (c == '&') {
                if (pos >= body.size() || !std::isalpha(static_cast<unsigned char>(body[pos]))) {
                    return std::nullopt;
                }
                cmd.name += Upper(body[pos++]);
            }
            if (cmd.name == "D") {  // the dial string takes the rest of the line
                cmd.args = std::string(Trim(body.substr(pos), kBlanks));
                pos = body.size();
            } else if (cmd.name == "S") {
                std::string reg = Digits(body, pos);
                if (reg.empty()) {
                    return std::nullopt;
                }
                cmd.name += reg;
                cmd.kind = TakeKind(body, pos);
                if (cmd.kind == CommandKind::Set) {
                    cmd.args = Digits(body, pos);
                }
            } else {
                if (pos < body.size() && body[pos] == '?') {
                    cmd.kind = CommandKind::Read;
                    ++pos;
                } else {
                    cmd.args = Digits(body, pos);
                }
            }
        } else {
            return std::nullopt;
        }
        commands.push_back(cmd);
    }
    return commands;
}

std::vector<std::string> SplitArguments(const std::string& args) {
    std::vector<std::string> values;
    if (Trim(args, kBlanks).empty()) {
        return values;
    }
    std::string current;
    bool quoted = false;
    auto finish = [&]() {
        std::string value(Trim(current, kBlanks));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        values.push_back(value);
        current.clear();
    };
    for (char c : args) {
        if (c == '"') {
            quoted = !quoted;
        }
        if (c == ',' && !quoted) {
            finish();
        } else {
            current += c;
        }
    }
    finish();
    return values;
}

}  // namespace atsms::sim
