// A database of its own for a test, on the server that tests/atsmsd/postgres_server.sh
// started for the run: ATSMS_TEST_POSTGRES names the file that holds the server's URL. A
// test without a server is skipped, with the reason.
#ifndef ATSMS_TESTS_SMSD_POSTGRES_DATABASE_H
#define ATSMS_TESTS_SMSD_POSTGRES_DATABASE_H

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>

#include "atsmsd/Postgres.h"

namespace atsms::smsd::test {

class PostgresDatabase {
public:
    // Creates the database; Url() is empty, with Why() saying why, when there is no server.
    PostgresDatabase() {
        const char* file = std::getenv("ATSMS_TEST_POSTGRES");
        std::ifstream in(file != nullptr ? file : "");
        if (!std::getline(in, m_strServer) || m_strServer.empty()) {
            m_strWhy =
                "no PostgreSQL server for the tests (the Debian package postgresql is "
                "not installed, or ATSMS_TEST_POSTGRES names no URL file)";
            return;
        }
        static std::atomic<int> counter{0};
        m_strName = "atsms_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
        CPgConnection admin;
        if (!admin.Open(m_strServer) || !admin.Execute(("CREATE DATABASE " + m_strName).c_str())) {
            m_strWhy = "cannot create a database: " + admin.GetLastError();
            return;
        }
        const std::size_t slash = m_strServer.rfind('/');
        m_strUrl = m_strServer.substr(0, slash + 1) + m_strName;
    }
    ~PostgresDatabase() {
        if (m_strUrl.empty()) {
            return;
        }
        CPgConnection admin;
        if (admin.Open(m_strServer)) {
            admin.Execute(("DROP DATABASE IF EXISTS " + m_strName + " WITH (FORCE)").c_str());
        }
    }
    PostgresDatabase(const PostgresDatabase&) = delete;
    PostgresDatabase& operator=(const PostgresDatabase&) = delete;

    const std::string& Url() const { return m_strUrl; }
    // The URL of the server's first database, as its superuser.
    const std::string& ServerUrl() const { return m_strServer; }
    const std::string& Name() const { return m_strName; }
    // This database's URL as another role.
    std::string UrlAs(const std::string& role) const {
        const std::size_t at = m_strUrl.find('@');
        const std::size_t scheme = m_strUrl.find("//");
        return m_strUrl.substr(0, scheme + 2) + role + m_strUrl.substr(at);
    }
    const std::string& Why() const { return m_strWhy; }

private:
    std::string m_strServer;
    std::string m_strName;
    std::string m_strUrl;
    std::string m_strWhy;
};

}  // namespace atsms::smsd::test

#define ATSMS_NEED_POSTGRES(database)         \
    do {                                      \
        if ((database).Url().empty()) {       \
            GTEST_SKIP() << (database).Why(); \
        }                                     \
    } while (false)

#endif
