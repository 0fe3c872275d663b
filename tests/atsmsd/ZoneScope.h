// The local time zone of a test (TZ), put back after it, for the rules that count calendar
// days and months.
#ifndef ATSMS_TESTS_SMSD_ZONE_SCOPE_H
#define ATSMS_TESTS_SMSD_ZONE_SCOPE_H

#include <cstdlib>
#include <ctime>
#include <string>

namespace atsms::smsd::test {

// The local time zone of a test, put back after it.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        const char* old = std::getenv("TZ");
        m_bHad = old != nullptr;
        m_strOld = m_bHad ? old : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (m_bHad) {
            setenv("TZ", m_strOld.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    bool m_bHad = false;
    std::string m_strOld;
};

}  // namespace atsms::smsd::test

#endif
