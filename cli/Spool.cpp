#include "cli/Spool.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "text/Decimal.h"
#include "text/Hex.h"

namespace atsms::cli {

namespace fs = std::filesystem;

namespace {

constexpr const char* kMagic = "atsms-spool-part 1";
constexpr const char* kSuffix = ".part";

std::string Escape(const std::string& value) {
    std::string out;
    for (const char c : value) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char next = value[++i];
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        } else {
            out += value[i];
        }
    }
    return out;
}

bool ToInt(const std::string& text, int& out) {
    return ParseBoundedDecimal(text, INT_MIN, INT_MAX, DecimalSign::kEither, out);
}

// What the parts of one message have in common, as the front of their file names: the
// sender in hexadecimal (it may hold any character), the reference and the number of parts.
std::string KeyPrefix(const MessageRecord& part) {
    std::string key;
    for (const char c : part.number) {
        key += LowerHexDigit(static_cast<unsigned char>(c) >> 4u);
        key += LowerHexDigit(static_cast<unsigned char>(c));
    }
    return key + "-" + std::to_string(part.concat.reference) + "-" +
           std::to_string(part.concat.total) + "-";
}

std::string FileName(const MessageRecord& part) {
    return KeyPrefix(part) + std::to_string(part.concat.part) + kSuffix;
}

bool ReadFile(const fs::path& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return !in.bad();
}

bool SameContent(const MessageRecord& a, const MessageRecord& b) {
    return a.text == b.text && a.data == b.data && a.dcs == b.dcs;
}

#if defined(_WIN32)

bool MakeFolder(const fs::path& folder, std::string& error) {
    std::error_code code;
    fs::create_directories(folder, code);
    if (code) {
        error = "cannot create " + folder.string() + ": " + code.message();
        return false;
    }
    return true;
}

bool WriteWhole(const fs::path& folder, const std::string& name, const std::string& text,
                std::string& error) {
    const fs::path temp = folder / ("." + name + "." + std::to_string(_getpid()) + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            error = "cannot write " + temp.string();
            std::error_code ignored;
            fs::remove(temp, ignored);
            return false;
        }
    }
    std::error_code code;
    fs::rename(temp, folder / name, code);
    if (code) {
        error = "cannot rename " + temp.string() + ": " + code.message();
        fs::remove(temp, code);
        return false;
    }
    return true;
}

#else

std::string Reason(const std::string& what, const fs::path& path) {
    return "cannot " + what + " " + path.string() + ": " + std::strerror(errno);
}

// Every missing folder on the way is made 0700, as the XDG rules ask for the state folder.
bool MakeFolder(const fs::path& folder, std::string& error) {
    fs::path path;
    for (const fs::path& piece : folder) {
        path /= piece;
        if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            error = Reason("create", path);
            return false;
        }
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = folder.string() + " is not a folder";
        return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Written to a temporary file, flushed to the disk, then renamed into place: the part file
// is there whole or not at all, whatever happens to this process or the machine.
bool WriteWhole(const fs::path& folder, const std::string& name, const std::string& text,
                std::string& error) {
    const fs::path temp = folder / ("." + name + "." + std::to_string(getpid()) + ".tmp");
    // A file of this name left by an earlier run goes first; the new one is made afresh,
    // never through a link that someone able to write to the folder put there.
    unlink(temp.c_str());
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = Reason("create", temp);
        return false;
    }
    const bool written = WriteAll(fd, text) && fsync(fd) == 0;
    if (!written) {
        error = Reason("write", temp);
    }
    if (close(fd) != 0 && written) {
        error = Reason("write", temp);
        unlink(temp.c_str());
        return false;
    }
    if (!written) {
        unlink(temp.c_str());
        return false;
    }
    const fs::path target = folder / name;
    if (rename(temp.c_str(), target.c_str()) != 0) {
        error = Reason("rename", temp);
        unlink(temp.c_str());
        return false;
    }
    // The rename itself is only safe on the disk once the folder is.
    const int dir = open(folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

#endif

}  // namespace

std::string SpoolFileText(const MessageRecord& m) {
    std::string text = std::string(kMagic) + "\n";
    const auto line = [&text](const char* name, const std::string& value) {
        text += std::string(name) + " " + Escape(value) + "\n";
    };
    line("type", std::to_string(m.type));
    line("number", m.number);
    line("text", m.text);
    line("service_centre_time", m.serviceCentreTime);
    line("discharge_time", m.dischargeTime);
    line("status", std::to_string(m.status));
    line("reference", std::to_string(m.reference));
    line("dcs", std::to_string(m.dcs));
    line("class", std::to_string(m.messageClass));
    line("concat_reference", std::to_string(m.concat.reference));
    line("concat_part", std::to_string(m.concat.part));
    line("concat_total", std::to_string(m.concat.total));
    line("data", m.data);
    line("service_centre_time_iso", m.serviceCentreTimeISO);
    line("discharge_time_iso", m.dischargeTimeISO);
    return text;
}

bool ParseSpoolFileText(const std::string& text, MessageRecord& out) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic) {
        return false;
    }
    MessageRecord m;
    bool ok = true;
    while (std::getline(in, line)) {
        const std::size_t gap = line.find(' ');
        const std::string name = line.substr(0, gap);
        const std::string value = gap == std::string::npos ? "" : Unescape(line.substr(gap + 1));
        if (name == "number") {
            m.number = value;
        } else if (name == "text") {
            m.text = value;
        } else if (name == "service_centre_time") {
            m.serviceCentreTime = value;
        } else if (name == "discharge_time") {
            m.dischargeTime = value;
        } else if (name == "data") {
            m.data = value;
        } else if (name == "service_centre_time_iso") {
            m.serviceCentreTimeISO = value;
        } else if (name == "discharge_time_iso") {
            m.dischargeTimeISO = value;
        } else if (name == "type") {
            ok = ok && ToInt(value, m.type);
        } else if (name == "status") {
            ok = ok && ToInt(value, m.status);
        } else if (name == "reference") {
            ok = ok && ToInt(value, m.reference);
        } else if (name == "dcs") {
            ok = ok && ToInt(value, m.dcs);
        } else if (name == "class") {
            ok = ok && ToInt(value, m.messageClass);
        } else if (name == "concat_reference") {
            ok = ok && ToInt(value, m.concat.reference);
        } else if (name == "concat_part") {
            ok = ok && ToInt(value, m.concat.part);
        } else if (name == "concat_total") {
            ok = ok && ToInt(value, m.concat.total);
        }
        // Other names are left for a later version of the tool.
    }
    if (!ok || !m.concat.IsPart()) {
        return false;
    }
    out = m;
    return true;
}

Spool::Spool(std::string directory) : m_strDirectory(std::move(directory)) {}

std::vector<MessageRecord> Spool::Parts(const MessageRecord& part) const {
    std::vector<MessageRecord> parts;
    const std::string prefix = KeyPrefix(part);
    std::error_code code;
    for (fs::directory_iterator it(m_strDirectory, code), end; !code && it != end;
         it.increment(code)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || name.size() <= prefix.size() ||
            name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) != 0) {
            continue;
        }
        std::string text;
        MessageRecord m;
        // A file that cannot be read is left alone, not taken for a part nor removed.
        if (ReadFile(it->path(), text) && ParseSpoolFileText(text, m) && KeyPrefix(m) == prefix &&
            FileName(m) == name) {
            parts.push_back(m);
        }
    }
    std::sort(parts.begin(), parts.end(), [](const MessageRecord& a, const MessageRecord& b) {
        return a.concat.part < b.concat.part;
    });
    return parts;
}

Spool::Result Spool::Add(const MessageRecord& part) {
    Result result;
    if (!part.concat.IsPart()) {
        result.error = "the message is no part of a concatenated one";
        return result;
    }
    if (m_strDirectory.empty()) {
        result.error = "no spool folder is known (set ATSMS_SPOOL or --spool)";
        return result;
    }
    if (!MakeFolder(m_strDirectory, result.error)) {
        return result;
    }
    std::vector<MessageRecord> kept = Parts(part);
    for (const MessageRecord& old : kept) {
        if (old.concat.part != part.concat.part) {
            continue;
        }
        if (SameContent(old, part)) {
            result.kind = Result::Kind::Duplicate;
            return result;
        }
        std::string error;
        if (!Remove(part, error)) {
            result.error = error;
            return result;
        }
        result.displaced = kept;
        kept.clear();
        break;
    }
    if (!WriteWhole(m_strDirectory, FileName(part), SpoolFileText(part), result.error)) {
        return result;
    }
    kept.push_back(part);
    std::sort(kept.begin(), kept.end(), [](const MessageRecord& a, const MessageRecord& b) {
        return a.concat.part < b.concat.part;
    });
    const bool complete = static_cast<int>(kept.size()) == part.concat.total;
    result.kind = complete ? Result::Kind::Complete : Result::Kind::Waiting;
    if (complete) {
        result.parts = kept;
    }
    return result;
}

bool Spool::Remove(const MessageRecord& part, std::string& error) {
    bool ok = true;
    for (const MessageRecord& m : Parts(part)) {
        const fs::path path = fs::path(m_strDirectory) / FileName(m);
        std::error_code code;
        if (!fs::remove(path, code) && code) {
            error = "cannot remove " + path.string() + ": " + code.message();
            ok = false;
        }
    }
    return ok;
}

std::vector<MessageRecord> Spool::AllParts() const {
    std::vector<MessageRecord> parts;
    std::error_code code;
    for (fs::directory_iterator it(m_strDirectory, code), end; !code && it != end;
         it.increment(code)) {
        const std::string name = it->path().filename().string();
        if (name.size() <= std::strlen(kSuffix) ||
            name.compare(name.size() - std::strlen(kSuffix), std::string::npos, kSuffix) != 0) {
            continue;
        }
        std::string text;
        MessageRecord m;
        if (ReadFile(it->path(), text) && ParseSpoolFileText(text, m) && FileName(m) == name) {
            parts.push_back(m);
        }
    }
    std::sort(parts.begin(), parts.end(), [](const MessageRecord& a, const MessageRecord& b) {
        const std::string ka = KeyPrefix(a);
        const std::string kb = KeyPrefix(b);
        return ka != kb ? ka < kb : a.concat.part < b.concat.part;
    });
    return parts;
}

std::vector<std::vector<MessageRecord>> Spool::CompleteMessages() const {
    std::vector<std::vector<MessageRecord>> complete;
    std::vector<MessageRecord> group;
    const std::vector<MessageRecord> parts = AllParts();
    for (std::size_t i = 0; i <= parts.size(); ++i) {
        if (i == parts.size() ||
            (!group.empty() && KeyPrefix(group.back()) != KeyPrefix(parts[i]))) {
            if (!group.empty() && static_cast<int>(group.size()) == group.front().concat.total) {
                complete.push_back(group);
            }
            group.clear();
        }
        if (i < parts.size()) {
            group.push_back(parts[i]);
        }
    }
    return complete;
}

bool Spool::KeepUnreadable(const MessageRecord& message, std::string& error) {
    if (m_strDirectory.empty()) {
        error = "no spool folder is known (set ATSMS_SPOOL or --spool)";
        return false;
    }
    if (!MakeFolder(m_strDirectory, error)) {
        return false;
    }
    // The PDU is hexadecimal as the modem gave it; anything else in it is left out of the name.
    std::uint32_t hash = 2166136261u;
    for (const char c : message.pdu) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    const std::string name = "unreadable-" + message.storage + "-" + std::to_string(message.index) +
                             "-" + std::to_string(hash) + ".pdu";
    return WriteWhole(m_strDirectory, name, message.pdu + "\n", error);
}

MessageRecord JoinParts(const std::vector<MessageRecord>& parts) {
    if (parts.empty()) {
        return MessageRecord();
    }
    MessageRecord joined = parts.front();
    joined.text.clear();
    joined.data.clear();
    joined.concat = Concat();
    joined.parts.clear();
    for (const MessageRecord& part : parts) {
        joined.text += part.text;
        joined.data += part.data;
        joined.parts.push_back(part.concat);
    }
    return joined;
}

}  // namespace atsms::cli
