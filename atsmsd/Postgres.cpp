#include "atsmsd/Postgres.h"

#include <libpq-fe.h>

#include <cctype>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace atsms::smsd {
namespace {

// What a statement does to the session's transaction.
enum class Control { kOther, kBegin, kCommit, kRollback };

// By the statement's words; a text with more than words (several statements, a savepoint's
// name, a string) is an other statement, which is sent as it is.
Control ControlOf(const char* sql) {
    std::vector<std::string> words(1);
    for (const char* at = sql; *at != '\0'; ++at) {
        const auto c = static_cast<unsigned char>(*at);
        if (std::isalpha(c) != 0) {
            words.back() += static_cast<char>(std::toupper(c));
        } else if (std::isspace(c) != 0 || (c == ';' && at[1] == '\0')) {
            if (!words.back().empty()) {
                words.emplace_back();
            }
        } else {
            return Control::kOther;
        }
    }
    if (words.back().empty()) {
        words.pop_back();
    }
    if (words.empty()) {
        return Control::kOther;
    }
    const auto only = [&words](std::initializer_list<const char*> allowed) {
        for (std::size_t i = 1; i < words.size(); ++i) {
            bool found = false;
            for (const char* word : allowed) {
                found = found || words[i] == word;
            }
            if (!found) {
                return false;
            }
        }
        return true;
    };
    const std::string& first = words.front();
    if (first == "BEGIN" || (first == "START" && words.size() > 1 && words[1] == "TRANSACTION")) {
        return Control::kBegin;
    }
    if ((first == "COMMIT" || first == "END") && only({"WORK", "TRANSACTION"})) {
        return Control::kCommit;
    }
    if ((first == "ROLLBACK" || first == "ABORT") && only({"WORK", "TRANSACTION"})) {
        return Control::kRollback;
    }
    return Control::kOther;
}

void TrimNewlines(std::string& text) {
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
}

}  // namespace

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

std::string CPgResult::GetErrorMessage() const {
    std::string message = m_pResult != nullptr ? PQresultErrorMessage(m_pResult) : "";
    TrimNewlines(message);
    return message;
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
    m_strBegin.clear();
    m_held.clear();
    m_bInTransaction = false;
    m_strLost.clear();
    m_bBroken = false;
    m_pConn = PQconnectdb(url.c_str());
    if (m_pConn == nullptr || PQstatus(m_pConn) != CONNECTION_OK) {
        m_strError = m_pConn != nullptr ? PQerrorMessage(m_pConn) : "out of memory";
        TrimNewlines(m_strError);
        return false;
    }
    // Notices (such as "relation already exists, skipping") are not the service's log.
    PQsetNoticeProcessor(
        m_pConn, [](void*, const char*) {}, nullptr);
    return true;
}

void CPgConnection::SetTrace(std::FILE* file) {
    if (m_pConn == nullptr) {
        return;
    }
    if (file == nullptr) {
        PQuntrace(m_pConn);
        return;
    }
    PQtrace(m_pConn, file);
    PQsetTraceFlags(m_pConn, PQTRACE_SUPPRESS_TIMESTAMPS);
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
    if (PQstatus(m_pConn) != CONNECTION_OK || m_bBroken) {
        // A new session has none of the old one's prepared statements, nor its transaction.
        m_prepared.clear();
        m_bBroken = false;
        if (std::exchange(m_bInTransaction, false)) {
            // What is held belonged to the lost transaction.
            m_held.clear();
            if (m_strLost.empty()) {
                m_strLost = "the connection to the database broke inside the transaction";
            }
        }
        PQreset(m_pConn);
        if (PQstatus(m_pConn) != CONNECTION_OK) {
            m_strError = PQerrorMessage(m_pConn);
            TrimNewlines(m_strError);
            return false;
        }
        if (m_onReconnect) {
            // The hook's statements are the session's own, outside the caller's transaction; a
            // BEGIN still held goes to the new session with the caller's next statement, and
            // so do the statements held with it (none of the transaction was sent yet).
            std::string begin = std::exchange(m_strBegin, std::string());
            std::vector<Held> held = std::exchange(m_held, std::vector<Held>());
            std::string lost = std::exchange(m_strLost, std::string());
            m_onReconnect();
            m_strBegin = std::move(begin);
            m_held = std::move(held);
            m_strLost = std::move(lost);
        }
    }
    return true;
}

bool CPgConnection::RefusedAfterLoss() {
    if (!m_strLost.empty()) {
        m_strError = m_strLost + "; statements are refused until the transaction ends";
        return true;
    }
    return false;
}

void CPgConnection::NoteTransaction(bool ended) {
    switch (PQtransactionStatus(m_pConn)) {
        case PQTRANS_IDLE:
            m_bInTransaction = false;
            break;
        case PQTRANS_INTRANS:
        case PQTRANS_INERROR:
            m_bInTransaction = true;
            break;
        default:
            // Unknown on a broken connection: the transaction is as it was, unless this
            // statement ended it.
            m_bInTransaction = m_bInTransaction && !ended;
            break;
    }
}

void CPgConnection::NoteBeginFailed(const std::string& error) {
    // Only where the session is outside a transaction: a statement after the BEGIN that
    // failed left it aborted, and a broken connection is found at the next statement.
    if (PQtransactionStatus(m_pConn) == PQTRANS_IDLE) {
        m_bInTransaction = false;
        m_strLost = "the transaction did not begin (" + error + ")";
    }
}

CPgResult CPgConnection::Query(const char* sql, const std::vector<std::string>& params) {
    if (!EnsureOpen() || RefusedAfterLoss()) {
        return CPgResult();
    }
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& param : params) {
        values.push_back(param.c_str());
    }
    CPgResult result = m_strBegin.empty() && m_held.empty() ? RunPrepared(sql, values)
                                                            : RunPipeline(sql, values, true);
    NoteTransaction(false);
    if (!result.Ok()) {
        TakeError(result);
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

CPgResult CPgConnection::RunPipeline(const char* sql, const std::vector<const char*>& values,
                                     bool prepare) {
    const std::string begin = std::exchange(m_strBegin, std::string());
    const std::vector<Held> held = std::exchange(m_held, std::vector<Held>());
    enum class How { kKnown, kNew, kWhole };
    struct Statement {
        const char* sql;
        std::vector<const char*> values;
        Prepared prepared;
        How how;
    };
    std::vector<Statement> statements;
    statements.reserve(held.size() + 1);
    // Those prepared by this pipeline: a text that comes twice is prepared once.
    std::unordered_map<std::string, Prepared> fresh;
    const auto add = [&](const char* text, std::vector<const char*> params, bool named) {
        const int count = static_cast<int>(params.size());
        Statement statement{text, std::move(params), Prepared(), How::kWhole};
        const auto known = m_prepared.find(text);
        const auto made = fresh.find(text);
        if (named && known != m_prepared.end() && known->second.params == count) {
            statement.prepared = known->second;
            statement.how = How::kKnown;
        } else if (named && made != fresh.end() && made->second.params == count) {
            statement.prepared = made->second;
            statement.how = How::kKnown;
        } else if (named && known == m_prepared.end() && made == fresh.end() &&
                   m_prepared.size() + fresh.size() < kMaxPrepared) {
            // The server infers the parameters' types, as for a statement sent whole.
            statement.prepared = Prepared{"atsmsd_" + std::to_string(++m_nPrepared), count};
            statement.how = How::kNew;
            fresh.emplace(text, statement.prepared);
        }
        statements.push_back(std::move(statement));
    };
    for (const Held& statement : held) {
        std::vector<const char*> params;
        params.reserve(statement.params.size());
        for (const std::string& param : statement.params) {
            params.push_back(param.c_str());
        }
        add(statement.sql.c_str(), std::move(params), true);
    }
    if (sql != nullptr) {
        add(sql, values, prepare);
    }
    if (PQenterPipelineMode(m_pConn) == 0) {
        TakeError(CPgResult());
        if (!begin.empty()) {
            NoteBeginFailed(m_strError);
        }
        return CPgResult();
    }
    // From here the caller's transaction is the session's (or is lost with it).
    m_bInTransaction = true;
    // What each result answers: the BEGIN (statement -1), or a statement's preparation or run.
    struct Command {
        int statement;
        bool prepare;
    };
    std::vector<Command> commands;
    bool sent = true;
    const auto send = [&commands, &sent](Command command, int queued) {
        sent = queued == 1;
        if (sent) {
            commands.push_back(command);
        }
    };
    if (!begin.empty()) {
        send(Command{-1, false},
             PQsendQueryParams(m_pConn, begin.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
    }
    for (std::size_t i = 0; sent && i < statements.size(); ++i) {
        const Statement& statement = statements[i];
        const int count = static_cast<int>(statement.values.size());
        const int index = static_cast<int>(i);
        if (statement.how == How::kNew) {
            send(Command{index, true}, PQsendPrepare(m_pConn, statement.prepared.name.c_str(),
                                                     statement.sql, count, nullptr));
        }
        if (sent) {
            send(Command{index, false},
                 statement.how == How::kWhole
                     ? PQsendQueryParams(m_pConn, statement.sql, count, nullptr,
                                         statement.values.data(), nullptr, nullptr, 0)
                     : PQsendQueryPrepared(m_pConn, statement.prepared.name.c_str(), count,
                                           statement.values.data(), nullptr, nullptr, 0));
        }
    }
    const std::string sendError = sent ? "" : PQerrorMessage(m_pConn);
    // What was queued is answered up to the sync; after a break libpq answers no more.
    std::vector<CPgResult> results;
    if (PQpipelineSync(m_pConn) == 1) {
        for (int nulls = 0; nulls < 2;) {
            PGresult* next = PQgetResult(m_pConn);
            if (next == nullptr) {
                nulls = PQstatus(m_pConn) == CONNECTION_OK ? nulls + 1 : 2;
                continue;
            }
            nulls = 0;
            if (PQresultStatus(next) == PGRES_PIPELINE_SYNC) {
                PQclear(next);
                break;
            }
            results.emplace_back(next);
        }
    }
    if (PQexitPipelineMode(m_pConn) == 0) {
        m_bBroken = true;
    }
    // The first command that failed tells why; the pipeline skipped those after it.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (i >= results.size()) {
            m_strError = sendError.empty() ? PQerrorMessage(m_pConn) : sendError;
            TrimNewlines(m_strError);
            if (m_strError.empty()) {
                m_strError = "the server sent no answer";
            }
            return CPgResult();
        }
        const Command& command = commands[i];
        if (results[i].Ok()) {
            if (command.prepare) {
                const Statement& statement =
                    statements[static_cast<std::size_t>(command.statement)];
                m_prepared.emplace(statement.sql, statement.prepared);
            }
            continue;
        }
        if (command.statement < 0) {
            NoteBeginFailed(results[i].GetErrorMessage());
        } else if (!command.prepare) {
            // A statement the session lost is prepared again at its next use: the failure
            // aborted the transaction.
            const Statement& statement = statements[static_cast<std::size_t>(command.statement)];
            const std::string code = results[i].GetErrorCode();
            const auto found = m_prepared.find(statement.sql);
            if ((code == "26000" || code == "0A000") && found != m_prepared.end() &&
                found->second.name == statement.prepared.name) {
                m_prepared.erase(found);
            }
        }
        return std::move(results[i]);
    }
    if (!sent || commands.empty()) {
        m_strError = sent ? "nothing was sent" : sendError;
        TrimNewlines(m_strError);
        if (commands.empty() && !begin.empty()) {
            NoteBeginFailed(m_strError);
        }
        return CPgResult();
    }
    return std::move(results[commands.size() - 1]);
}

bool CPgConnection::QueryDeferred(const char* sql, const std::vector<std::string>& params) {
    if (!EnsureOpen() || RefusedAfterLoss()) {
        return false;
    }
    const bool inside = !m_strBegin.empty() || PQtransactionStatus(m_pConn) != PQTRANS_IDLE;
    if (!inside || m_held.size() >= kMaxHeld) {
        // Outside a transaction nothing follows that would report its failure.
        return Query(sql, params).Ok();
    }
    m_held.push_back(Held{sql, params});
    return true;
}

void CPgConnection::TakeError(const CPgResult& result) {
    std::string error = result.GetErrorMessage();
    if (error.empty()) {
        error = PQerrorMessage(m_pConn);
        TrimNewlines(error);
    }
    // A pipeline that got no answer said why already.
    if (!error.empty()) {
        m_strError = std::move(error);
    }
}

bool CPgConnection::EndTransaction(const char* sql, bool commit) {
    if (!m_strBegin.empty() && (!commit || m_held.empty())) {
        // Nothing was sent: there is nothing to end.
        m_strBegin.clear();
        m_held.clear();
        return true;
    }
    const bool open = EnsureOpen();
    const std::string lost = std::move(m_strLost);
    m_strLost.clear();
    if (!open) {
        m_strBegin.clear();
        m_held.clear();
        return false;
    }
    if (!lost.empty()) {
        // The session has no transaction: there is nothing to end.
        if (commit) {
            m_strError = lost + "; nothing was committed";
            return false;
        }
        return true;
    }
    if (!commit || (m_held.empty() && m_strBegin.empty())) {
        m_held.clear();
        CPgResult result(PQexec(m_pConn, sql));
        NoteTransaction(true);
        if (!result.Ok()) {
            TakeError(result);
            return false;
        }
        return true;
    }
    // The held statements go with the COMMIT.
    const CPgResult result = RunPipeline(sql, {}, false);
    NoteTransaction(true);
    // The transaction ends here, whether its BEGIN failed or not.
    m_strLost.clear();
    if (result.Ok()) {
        return true;
    }
    TakeError(result);
    if (m_bInTransaction) {
        // A held statement failed and the pipeline skipped the COMMIT: the transaction ends
        // as that of a failed COMMIT does, with nothing committed.
        const std::string error = m_strError;
        const CPgResult rolledBack(PQexec(m_pConn, "ROLLBACK"));
        NoteTransaction(true);
        m_strError = error + "; nothing was committed";
    }
    return false;
}

bool CPgConnection::Execute(const char* sql) {
    const Control control = ControlOf(sql);
    if (control == Control::kCommit || control == Control::kRollback) {
        return EndTransaction(sql, control == Control::kCommit);
    }
    if (control == Control::kBegin && !m_strBegin.empty()) {
        // The server would only warn that a transaction is open.
        return true;
    }
    if (!EnsureOpen() || RefusedAfterLoss()) {
        return false;
    }
    if (control == Control::kBegin && PQtransactionStatus(m_pConn) == PQTRANS_IDLE) {
        m_strBegin = sql;
        return true;
    }
    if (!m_held.empty()) {
        // The text may hold several statements, which a pipeline refuses: what is held goes
        // first.
        const CPgResult held = RunPipeline(nullptr, {}, false);
        NoteTransaction(false);
        if (!held.Ok()) {
            TakeError(held);
            return false;
        }
    }
    std::string text;
    if (!m_strBegin.empty()) {
        // The text may hold several statements, which the pipeline's protocol refuses; a
        // simple query takes them all in one round trip.
        text = m_strBegin + ";\n" + sql;
        m_strBegin.clear();
        m_bInTransaction = true;
        sql = text.c_str();
    }
    CPgResult result(PQexec(m_pConn, sql));
    NoteTransaction(false);
    if (!result.Ok()) {
        TakeError(result);
        if (!text.empty()) {
            NoteBeginFailed(m_strError);
        }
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
