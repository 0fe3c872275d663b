// The service's log: one line per event on standard error (or another stream), with the
// time and a level; control characters are written as \xNN. Message texts and secrets appear only
// when verbose; callers pass them through Text().
#ifndef ATSMS_SMSD_LOG_H
#define ATSMS_SMSD_LOG_H

#include <mutex>
#include <ostream>
#include <string>

namespace atsms::smsd {

class CLog {
public:
    CLog(std::ostream& out, bool verbose) : m_out(out), m_bVerbose(verbose) {}

    void Info(const std::string& event) { Write("info", event); }
    void Warning(const std::string& event) { Write("warning", event); }
    void Error(const std::string& event) { Write("error", event); }
    bool IsVerbose() const { return m_bVerbose; }
    // The text quoted when verbose, else only its length.
    std::string Text(const std::string& text) const;

private:
    void Write(const char* level, const std::string& event);

    std::ostream& m_out;
    bool m_bVerbose;
    std::mutex m_mutex;
};

}  // namespace atsms::smsd

#endif
