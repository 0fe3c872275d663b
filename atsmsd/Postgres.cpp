#include "atsmsd/Postgres.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <utility>

namespace atsms::smsd {

CPgResult::CPgResult(pg_result* result) : m_pResult(result) {}

CPgResult::~CPgResult() {
    if (m_pResult != nullptr) {
        PQclear(m_pResult);
    }
}

CPgResult::CPgResult(CPgResult&& other) noexcept
    : m_pResult(std::exchange(other.m_pResult, nullptr)) {}

CPgResult& CPgResult::operator=(CPgResult&& other) noexcept {
    if (this != &other) {
        if (m_pResult != nullptr) {
            PQclear(m_pResult);
        }
        m_pResult = std::exchange(other.m_pResult, nullptr);
    }
    return *this;
}

bool CPgResult::Ok() const {
    if (m_pResult == nullptr) {
        return false;
    }
    const ExecStatusType status = PQresultStatus(m_pResult);
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

int CPgResult::Rows() const {
    return Ok() ? PQntuples(m_pResult) : 0;
}

int CPgResult::Columns() const {
    return Ok() ? PQnfields(m_pResult) : 0;
}

int CPgResult::Changed() const {
    if (!Ok()) {
        return 0;
    }
    return std::atoi(PQcmdTuples(m_pResult));
}

bool CPgResult::IsNull(int row, int column) const {
    return row >= Rows() || PQgetisnull(m_pResult, row, column) != 0;
}

std::string CPgResult::GetText(int row, int column) const {
    if (IsNull(row, column)) {
        return std::string();
    }
    return std::string(PQgetvalue(m_pResult, row, column),
                       static_cast<std::size_t>(PQgetlength(m_pResult, row, column)));
}

std::string CPgResult::GetErrorCode() const {
    const char* code =
        m_pResult != nullptr ? PQresultErrorField(m_pResult, PG_DIAG_SQLSTATE) : nullptr;
    return code != nullptr ? code : "";
}

std::int64_t CPgResult::GetInt(int row, int column) const {
    if (IsNull(row, column)) {
        return 0;
    }
    const char* text = PQgetvalue(m_pResult, row, column);
    // Booleans come as "t" and "f".
    if (*text == 't') {
        return 1;
    }
    if (*text == 'f') {
        return 0;
    }
    return std::strtoll(text, nullptr, 10);
}

CPgConnection::~CPgConnection() {
    if (m_pConn != nullptr) {
        PQfinish(m_pConn);
    }
}

bool CPgConnection::Open(const std::string& url) {
    if (m_pConn != nullptr) {
        PQfinish(m_pConn);
    }
    m_prepared.clear();
    m_pConn = PQconnectdb(url.c_str());
    if (m_pConn == nullptr || PQstatus(m_pConn) != CONNECTION_OK) {
        m_strError = m_pConn != nullptr ? PQerrorMessage(m_pConn) : "out of memory";
        while (!m_strError.empty() && m_strError.back() == '\n') {
            m_strError.pop_back();
        }
        return false;
    }
    // Notices (such as "relation already exists, skipping") are not the service's log.
    PQsetNoticeProcessor(
        m_pConn, [](void*, const char*) {}, nullptr);
    return true;
}

int CPgConnection::GetSocket() const {
    return m_pConn != nullptr ? PQsocket(m_pConn) : -1;
}

int CPgConnection::TakeNotifications() {
    if (m_pConn == nullptr || PQconsumeInput(m_pConn) == 0) {
        if (m_pConn != nullptr) {
            m_strError = PQerrorMessage(m_pConn);
        }
        return -1;
    }
    int count = 0;
    while (PGnotify* notification = PQnotifies(m_pConn)) {
        PQfreemem(notification);
        ++count;
    }
    return count;
}

bool CPgConnection::EnsureOpen() {
    if (m_pConn == nullptr) {
        m_strError = "the database is not open";
        return false;
    }
    if (PQstatus(m_pConn) != CONNECTION_OK) {
        // A new session has none of the old one's prepared statements.
        m_prepared.clear();
        PQreset(m_pConn);
        if (PQstatus(m_pConn) != CONNECTION_OK) {
            m_strError = PQerrorMessage(m_pConn);
            return false;
        }
        if (m_onReconnect) {
            m_onReconnect();
        }
    }
    return true;
}

CPgResult CPgConnection::Query(const char* sql, const std::vector<std::string>& params) {
    if (!EnsureOpen()) {
        return CPgResult();
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& param : params) {
        values.push_back(param.c_str());
    }
    CPgResult result = RunPrepared(sql, values);
    if (!result.Ok()) {
        TakeError();
    }
    return result;
}

CPgResult CPgConnection::RunPrepared(const char* sql, const std::vector<const char*>& values,
                                     bool again) {
    const int count = static_cast<int>(values.size());
    auto found = m_prepared.find(sql);
    if (found == m_prepared.end() || found->second.params != count) {
        if (found != m_prepared.end() || m_prepared.size() >= kMaxPrepared) {
            return CPgResult(
                PQexecParams(m_pConn, sql, count, nullptr, values.data(), nullptr, nullptr, 0));
        }
        Prepared prepared{"atsmsd_" + std::to_string(++m_nPrepared), count};
        // The server infers the parameters' types, as for a statement sent whole.
        CPgResult made(PQprepare(m_pConn, prepared.name.c_str(), sql, count, nullptr));
        if (!made.Ok()) {
            return made;
        }
        found = m_prepared.emplace(sql, std::move(prepared)).first;
    }
    CPgResult result(PQexecPrepared(m_pConn, found->second.name.c_str(), count, values.data(),
                                    nullptr, nullptr, 0));
    if (result.Ok()) {
        return result;
    }
    // The statement gone from the session (DEALLOCATE) or its plan no longer fitting the
    // tables (their columns changed) is prepared anew: at once where no transaction was
    // aborted by the failure, else at its next use.
    const std::string code = result.GetErrorCode();
    if (code != "26000" && code != "0A000") {
        return result;
    }
    m_prepared.erase(found);
    if (!again || PQtransactionStatus(m_pConn) != PQTRANS_IDLE) {
        return result;
    }
    return RunPrepared(sql, values, false);
}

void CPgConnection::TakeError() {
    m_strError = PQerrorMessage(m_pConn);
    while (!m_strError.empty() && m_strError.back() == '\n') {
        m_strError.pop_back();
    }
}

bool CPgConnection::Execute(const char* sql) {
    if (!EnsureOpen()) {
        return false;
    }
    CPgResult result(PQexec(m_pConn, sql));
    if (!result.Ok()) {
        TakeError();
        return false;
    }
    return true;
}

CPgTransaction::CPgTransaction(CPgConnection& connection) : m_connection(connection) {
    m_bActive = m_connection.Execute("BEGIN");
}

CPgTransaction::~CPgTransaction() {
    if (m_bActive) {
        const std::string error = m_connection.GetLastError();
        m_connection.Execute("ROLLBACK");
        m_connection.SetLastError(error);
    }
}

bool CPgTransaction::Commit() {
    if (!m_bActive) {
        return false;
    }
    m_bActive = false;
    return m_connection.Execute("COMMIT");
}

}  // namespace atsms::smsd
