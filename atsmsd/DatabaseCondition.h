// What the log says of the database's condition: a failure is logged when it begins and when
// its cause changes, not at each attempt (a full disk fails every write, many a second), and
// the end of it once, with the count of the writes that failed meanwhile.
#ifndef ATSMS_SMSD_DATABASE_CONDITION_H
#define ATSMS_SMSD_DATABASE_CONDITION_H

#include <cstdint>
#include <mutex>
#include <string>

#include "atsmsd/Log.h"

namespace atsms::smsd {

class CDatabaseCondition {
public:
    explicit CDatabaseCondition(CLog& log) : m_log(log) {}

    // A write failed with the store's error; what says what became of the record.
    void Failed(const std::string& what, const std::string& error);
    // A write succeeded; true when it ends a failure.
    bool Succeeded();
    bool IsFailing() const;

private:
    CLog& m_log;
    mutable std::mutex m_mutex;
    std::string m_strError;  // the cause last logged, empty while writes succeed
    std::int64_t m_nFailures = 0;
};

}  // namespace atsms::smsd

#endif
