#include "sim/Control.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "sim/Lines.h"
#include "text/Decimal.h"
#include "text/Trim.h"

namespace atsms::sim {

namespace {

// Splits off the first word; rest gets what follows it, trimmed.
std::string FirstWord(const std::string& text, std::string& rest) {
    std::size_t gap = text.find_first_of(" \t");
    if (gap == std::string::npos) {
        rest.clear();
        return text;
    }
    rest = std::string(Trim(text.substr(gap), kBlanksAndLineEnds));
    return text.substr(0, gap);
}

}  // namespace

std::optional<ControlCommand> ParseControlLine(const std::string& line, std::string& error) {
    error.clear();
    if (IsBlankOrComment(line)) {
        return std::nullopt;
    }
    std::string t(Trim(line, kBlanksAndLineEnds));
    std::string rest;
    std::string word = FirstWord(t, rest);
    for (char& c : word) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    ControlCommand cmd;
    if (word == "deliver") {
        std::optional<TextMessage> m = ParseTextLine(rest, error);
        if (!m) {
            return std::nullopt;
        }
        cmd.kind = ControlCommand::Kind::Deliver;
        cmd.text = *m;
    } else if (word == "deliver-ucs2" || word == "deliver-long") {
        std::optional<TextRequest> request =
            ParseTextRequestLine(rest, word == "deliver-long", error);
        if (!request) {
            error = word + ": " + error;
            return std::nullopt;
        }
        cmd.kind = ControlCommand::Kind::DeliverText;
        cmd.request = *request;
    } else if (word == "pdu") {
        std::optional<PduMessage> m = ParsePduLine(rest, error);
        if (!m) {
            return std::nullopt;
        }
        cmd.kind = ControlCommand::Kind::Pdu;
        cmd.pdu = *m;
    } else if (word == "report") {
        cmd.kind = ControlCommand::Kind::Report;
        std::string more;
        std::string ref = FirstWord(rest, more);
        if (!ParseBoundedDecimal(ref, 0, 255, DecimalSign::kNone, cmd.reference)) {
            error = "expected report REF [STATUS [NUMBER]] with REF 0 to 255";
            return std::nullopt;
        }
        std::string status = FirstWord(more, cmd.recipient);
        if (!status.empty() &&
            !ParseBoundedDecimal(status, 0, 255, DecimalSign::kNone, cmd.status)) {
            error = "STATUS must be 0 to 255";
            return std::nullopt;
        }
    } else if (word == "urc") {
        if (rest.empty()) {
            error = "expected urc LINE";
            return std::nullopt;
        }
        cmd.kind = ControlCommand::Kind::Urc;
        cmd.line = rest;
    } else if (word == "silent") {
        if (rest != "on" && rest != "off") {
            error = "expected silent on|off";
            return std::nullopt;
        }
        cmd.kind = ControlCommand::Kind::Silent;
        cmd.on = rest == "on";
    } else if (word == "clear" && rest.empty()) {
        cmd.kind = ControlCommand::Kind::Clear;
    } else if (word == "unplug" && rest.empty()) {
        cmd.kind = ControlCommand::Kind::Unplug;
    } else if (word == "plug" && rest.empty()) {
        cmd.kind = ControlCommand::Kind::Plug;
    } else if (word == "quit" && rest.empty()) {
        cmd.kind = ControlCommand::Kind::Quit;
    } else {
        error = "unknown control command: " + t;
        return std::nullopt;
    }
    return cmd;
}

bool StoresMessage(const ControlCommand& command) {
    switch (command.kind) {
        case ControlCommand::Kind::Deliver:
        case ControlCommand::Kind::DeliverText:
        case ControlCommand::Kind::Pdu:
        case ControlCommand::Kind::Report:
            return true;
        default:
            return false;
    }
}

bool ControlFifo::Open(const std::string& path, std::string& error) {
    Close();
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISFIFO(st.st_mode)) {
            error = path + " exists and is not a FIFO";
            return false;
        }
        unlink(path.c_str());
    }
    if (mkfifo(path.c_str(), 0600) != 0) {
        error = "cannot create FIFO " + path + ": " + std::strerror(errno);
        return false;
    }
    m_strPath = path;
    m_nReadFd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_nKeepFd = m_nReadFd < 0 ? -1 : open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_nReadFd < 0 || m_nKeepFd < 0) {
        error = "cannot open FIFO " + path + ": " + std::strerror(errno);
        Close();
        return false;
    }
    return true;
}

void ControlFifo::Close() {
    if (m_nReadFd >= 0) {
        close(m_nReadFd);
    }
    if (m_nKeepFd >= 0) {
        close(m_nKeepFd);
    }
    m_nReadFd = -1;
    m_nKeepFd = -1;
    if (!m_strPath.empty()) {
        unlink(m_strPath.c_str());
        m_strPath.clear();
    }
    m_strPartial.clear();
}

std::vector<std::string> ControlFifo::ReadLines() {
    std::vector<std::string> lines;
    if (m_nReadFd < 0) {
        return lines;
    }
    char buffer[4096];
    while (true) {
        ssize_t n = read(m_nReadFd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        m_strPartial.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t start = 0;
    std::size_t end;
    while ((end = m_strPartial.find('\n', start)) != std::string::npos) {
        lines.push_back(m_strPartial.substr(start, end - start));
        start = end + 1;
    }
    m_strPartial.erase(0, start);
    return lines;
}

}  // namespace atsms::sim
