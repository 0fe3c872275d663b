// The database in one SQLite file (WAL mode), created with its schema on first start; the
// schema carries its version, and the upgrades a file lacks are applied when it is opened.
// One connection serves every thread, one operation at a time. The store's rules are
// CSqlStore's; this is the connection and the schema.
#ifndef ATSMS_SMSD_SQLITE_STORE_H
#define ATSMS_SMSD_SQLITE_STORE_H

#include <string>
#include <vector>

#include "atsmsd/SqlStore.h"
#include "atsmsd/Sqlite.h"

namespace atsms::smsd {

// The schema version that this program writes.
constexpr int kSqliteSchemaVersion = 9;

class CSqliteStore : public CSqlStore {
public:
    // path of the file, or ":memory:".
    explicit CSqliteStore(std::string path);

    bool Open() override;
    int GetSchemaVersion() override;

protected:
    CSqlRows Query(const std::string& sql, const std::vector<SqlParam>& params) override;
    bool Execute(const std::string& sql) override;
    std::string ConnectionError() const override;
    void SetError(const std::string& error) override;

private:
    int ReadSchemaVersion();
    bool Upgrade(int from);

    std::string m_strPath;
    CSqliteDatabase m_db;
};

}  // namespace atsms::smsd

#endif
