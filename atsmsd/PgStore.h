// The database on a PostgreSQL server, shared by several services, each with its own
// modems, on one or more machines. A worker claims the next message with
// SELECT ... FOR UPDATE SKIP LOCKED, so that no message is sent twice and none waits behind
// a busy one; ids are the server's, so that every service's API shows every message. The
// schema carries its version; a service applies the upgrades it lacks at start, under an
// advisory lock, so that several may start at once.
//
// Each service names itself (instance): its modems' parts, status reports, received parts,
// refused PINs and hooks are matched within its own name, since two machines may both have a
// /dev/ttyUSB0. A claim records the claiming connection's token, a number never used before
// whose session advisory lock the connection holds; a message left sending by a connection
// that is gone (its service killed, its machine down), whose lock is therefore free, becomes
// unknown, at start and while claiming, and is never sent again on its own. The lock works
// across roles, where pg_stat_activity hides other roles' sessions. The store's rules are
// CSqlStore's; this is the connection, the dialect and the schema.
//
// A service holds a pool of connections: the first one for the API, the intake and every
// other thread without a lease, and one per lease (each modem worker's), opened at its first
// statement. Each has its own lock, its own last error and its own claim token, so that the
// workers' statements run side by side and the sweep finds the claims of a sibling alive by
// its lock, as those of another service. A lease that ends leaves its connection, with its
// token and the claims made on it, to the next lease.
#ifndef ATSMS_SMSD_PG_STORE_H
#define ATSMS_SMSD_PG_STORE_H

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "atsmsd/Postgres.h"
#include "atsmsd/SqlStore.h"

namespace atsms::smsd {

// The channel on which the services announce a message that may be taken now.
constexpr const char* kPgQueueChannel = "atsmsd_queue";

// The schema version that this program writes.
constexpr int kPgSchemaVersion = 6;

// Whether a [database] url names a PostgreSQL server.
bool IsPostgresUrl(const std::string& url);

class CPgStore : public CSqlStore {
public:
    CPgStore(std::string url, std::string instance);
    ~CPgStore() override;
    CPgStore(const CPgStore&) = delete;
    CPgStore& operator=(const CPgStore&) = delete;

    bool Open() override;
    int GetSchemaVersion() override;
    // A connection of the pool for the calling thread; a thread that holds one gets no
    // second one.
    CStoreLease LeaseConnection() override;

protected:
    CSqlRows Query(const std::string& sql, const std::vector<SqlParam>& params) override;
    bool Execute(const std::string& sql) override;
    bool QueryDeferred(const std::string& sql, const std::vector<SqlParam>& params) override;
    std::string ConnectionError() const override;
    void SetError(const std::string& error) override;
    CSqlSession& CallerSession() const override;

private:
    class CPooledSession;
    int ReadSchemaVersion();

    std::string m_strUrl;
    // The first connection and its claim token.
    CPgConnection m_db;
    std::int64_t m_nToken = 0;
    // The leased connections: every one made, those free, those of each thread.
    mutable std::mutex m_poolMutex;
    std::vector<std::unique_ptr<CPooledSession>> m_pool;
    std::vector<CPooledSession*> m_free;
    std::map<std::thread::id, CPooledSession*> m_leased;
};

}  // namespace atsms::smsd

#endif
