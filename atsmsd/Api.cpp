#include "atsmsd/Api.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "atsmsd/ApiDocument.h"
#include "atsmsd/ApiJson.h"
#include "atsmsd/EventStream.h"
#include "atsmsd/JsonDepth.h"
#include "atsmsd/MessageIntake.h"
#include "atsmsd/MessageRequest.h"
#include "atsmsd/MetricsHttp.h"
#include "atsmsd/TextParts.h"
#include "atsmsd/Time.h"
#include "atsmsd/Token.h"
#include "atsmsd/WebConsole.h"
#include "pdu/UssdText.h"
#include "text/Windows1252.h"

namespace atsms::smsd {

namespace {

constexpr const char* kJson = "application/json";

void Reply(HttpServerResponse& response, int status, const nlohmann::json& body) {
    response.status = status;
    response.set_content(body.dump(), kJson);
}

void ReplyError(HttpServerResponse& response, int status, const std::string& error) {
    Reply(response, status, nlohmann::json{{"error", error}});
}

// A decimal id or count from 0 to 2^62; false for anything else.
bool ParseNumber(const std::string& text, std::int64_t& value) {
    if (text.empty() || text.size() > 18) {
        return false;
    }
    std::int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    value = number;
    return true;
}

// A query parameter that must be a number, absent: fallback.
bool QueryNumber(const HttpServerRequest& request, const char* name, std::int64_t fallback,
                 std::int64_t& value, HttpServerResponse& response) {
    if (!request.has_param(name)) {
        value = fallback;
        return true;
    }
    if (!ParseNumber(request.get_param_value(name), value)) {
        ReplyError(response, 400, std::string(name) + " must be a number");
        return false;
    }
    return true;
}

int ListLimit(std::int64_t asked) {
    return static_cast<int>(asked < 1 || asked > kMostListed ? kMostListed : asked);
}

// The most replies one USSD request carries, and how long it may wait for its modem's worker
// to take it (the worker takes it between two sends).
constexpr std::size_t kMostUssdReplies = 8;
constexpr std::int64_t kUssdTakeMs = 90'000;

// The code and replies of a USSD request's body; what is wrong with it, or "".
std::string UssdRequestProblem(const std::string& body, std::string& code,
                               std::vector<std::string>& replies) {
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    if (!json.is_object()) {
        return "the body must be a JSON object";
    }
    for (const auto& item : json.items()) {
        if (item.key() != "code" && item.key() != "replies") {
            return "unknown field \"" + item.key() + "\"";
        }
    }
    const auto found = json.find("code");
    if (found == json.end() || !found->is_string() || !IsUssdCode(found->get<std::string>())) {
        return "code must be a USSD code: 1 to 182 of 0-9 * # +";
    }
    code = found->get<std::string>();
    const auto list = json.find("replies");
    if (list == json.end()) {
        return std::string();
    }
    if (!list->is_array() || list->size() > kMostUssdReplies) {
        return "replies must be a list of at most " + std::to_string(kMostUssdReplies) + " texts";
    }
    for (const nlohmann::json& reply : *list) {
        if (!reply.is_string() || reply.get<std::string>().empty() ||
            reply.get<std::string>().size() > 182) {
            return "each reply must be a text of 1 to 182 characters";
        }
        replies.push_back(reply.get<std::string>());
    }
    return std::string();
}

nlohmann::json UssdAnswersJson(const std::vector<UssdAnswer>& answers) {
    nlohmann::json list = nlohmann::json::array();
    for (const UssdAnswer& answer : answers) {
        list.push_back(
            {{"text", answer.text},
             {"status", answer.status},
             {"dcs", answer.dcs < 0 ? nlohmann::json(nullptr) : nlohmann::json(answer.dcs)}});
    }
    return list;
}

std::string StateConflict(MessageState state) {
    return std::string("the message is ") + MessageStateName(state);
}

HttpLimits WithBody(HttpLimits limits, std::size_t maxBodyBytes) {
    limits.bodyBytes = maxBodyBytes;
    return limits;
}

}  // namespace

CApiServer::CApiServer(IStore& store, CModemBoard& board, CLog& log, std::string token,
                       std::size_t maxBodyBytes, std::function<void()> onQueued,
                       const HttpLimits& limits)
    : m_store(store),
      m_board(board),
      m_log(log),
      m_strToken(std::move(token)),
      m_onQueued(std::move(onQueued)),
      m_warnings(NowMs),
      m_pServer(std::make_unique<CHttpServer>(WithBody(limits, maxBodyBytes))) {
    Routes();
}

CApiServer::~CApiServer() {
    Stop();
}

void CApiServer::Routes() {
    CHttpServer& server = *m_pServer;
    server.set_pre_routing_handler(
        [this](const HttpServerRequest& request, HttpServerResponse& response) {
            // The console's files are no secret; what they show comes through the API.
            if (m_bWebConsole && request.method == "GET" && FindWebFile(request.path) != nullptr) {
                return false;
            }
            // The document of the API is no secret either.
            if ((request.route == "/metrics" && m_bMetricsOpen) ||
                request.route == "/v1/openapi.json") {
                return false;
            }
            if (IsBearerToken(request.get_header_value("Authorization"), m_strToken)) {
                return false;
            }
            response.set_header("WWW-Authenticate", "Bearer");
            ReplyError(response, 401, "a valid \"Authorization: Bearer TOKEN\" is needed");
            // One line per client and minute: a client refused in a loop does not flood the log.
            std::int64_t heldBack = 0;
            if (m_warnings.Admit(request.source, heldBack)) {
                m_log.Warning("api: " + request.method + " " + request.path + " from " +
                              request.source + " refused: no valid token" +
                              (heldBack > 0 ? " (and " + std::to_string(heldBack) +
                                                  " more from there since its last line)"
                                            : ""));
            }
            return true;
        });
    server.set_body_handler([](const HttpServerRequest& request, HttpServerResponse& response) {
        if (IsJsonDepthWithin(request.body, kMostJsonDepth)) {
            return false;
        }
        ReplyError(response, 400,
                   "the body nests deeper than " + std::to_string(kMostJsonDepth) + " levels");
        return true;
    });
    server.set_error_handler([](const HttpServerRequest&, HttpServerResponse& response) {
        if (!response.body.empty()) {
            return;
        }
        switch (response.status) {
            case 404:
                ReplyError(response, 404, "no such resource");
                break;
            case 413:
                ReplyError(response, 413, "the body is too large");
                break;
            case 414:
                ReplyError(response, 414, "the request line is too long");
                break;
            case 431:
                ReplyError(response, 431, "the request's header is too large");
                break;
            default:
                ReplyError(response, response.status, "the request cannot be served");
                break;
        }
    });

    server.Post(
        "/v1/messages", [this](const HttpServerRequest& request, HttpServerResponse& response) {
            const std::string key = request.get_header_value("Idempotency-Key");
            const Intake intake = TakeMessageRequest(
                m_store, request.body, request.has_header("Idempotency-Key") ? &key : nullptr,
                [this](const std::string& name) { return FindModem(name).has_value(); }, NowMs());
            if (intake.status == 503) {
                m_database.Failed("a message could not be queued (answered 503)",
                                  m_store.GetLastError());
            } else if (intake.status == 200 || intake.status == 201) {
                m_database.Succeeded();
            }
            if (intake.status == 200) {
                Reply(response, 200, nlohmann::json{{"id", intake.id}, {"state", "queued"}});
                return;
            }
            if (intake.status != 201) {
                ReplyError(response, intake.status, intake.error);
                return;
            }
            const std::int64_t id = intake.id;
            const OutgoingRequest& message = intake.request;
            m_log.Info("message " + std::to_string(id) + " queued for " + message.to + " " +
                       m_log.Text(message.text));
            Reply(response, 201, nlohmann::json{{"id", id}, {"state", "queued"}});
            if (m_onQueued) {
                m_onQueued();
            }
        });

    server.Get(R"(/v1/messages/([^/]+))",
               [this](const HttpServerRequest& request, HttpServerResponse& response) {
                   std::int64_t id = 0;
                   std::optional<Message> message;
                   if (ParseNumber(request.matches[1], id)) {
                       // A message past its expires_at reads expired even while no modem
                       // claims.
                       m_store.ExpireMessages(NowMs());
                       message = m_store.GetMessage(id);
                   }
                   if (!message) {
                       ReplyError(response, 404, "no such message");
                       return;
                   }
                   Reply(response, 200,
                         MessageJson(*message, FindDefaults(m_defaults, message->modem.empty()
                                                                            ? message->request.modem
                                                                            : message->modem)));
               });

    server.Delete(R"(/v1/messages/([^/]+))",
                  [this](const HttpServerRequest& request, HttpServerResponse& response) {
                      std::int64_t id = 0;
                      MessageState state = MessageState::Queued;
                      const ChangeResult result = ParseNumber(request.matches[1], id)
                                                      ? m_store.CancelMessage(id, state)
                                                      : ChangeResult::NotFound;
                      Changed(response, result, state, "cancelled", id);
                      if (result == ChangeResult::Done) {
                          response.status = 204;
                      }
                  });

    server.Post(R"(/v1/messages/([^/]+)/resend)", [this](const HttpServerRequest& request,
                                                         HttpServerResponse& response) {
        std::int64_t id = 0;
        std::int64_t newId = 0;
        MessageState state = MessageState::Queued;
        const ChangeResult result = ParseNumber(request.matches[1], id)
                                        ? m_store.ResendMessage(id, NowMs(), state, newId)
                                        : ChangeResult::NotFound;
        Changed(response, result, state, "sent again as " + std::to_string(newId), id);
        if (result == ChangeResult::Done) {
            Reply(response, 201,
                  nlohmann::json{{"id", newId}, {"state", "queued"}, {"resend_of", id}});
            if (m_onQueued) {
                m_onQueued();
            }
        }
    });

    server.Get(
        "/v1/messages", [this](const HttpServerRequest& request, HttpServerResponse& response) {
            std::optional<MessageState> state;
            if (request.has_param("state")) {
                MessageState parsed = MessageState::Queued;
                if (!ParseMessageState(request.get_param_value("state"), parsed)) {
                    ReplyError(response, 400,
                               "state must be queued, sending, sent, delivered, "
                               "failed, unknown, cancelled or expired");
                    return;
                }
                state = parsed;
            }
            std::int64_t after = 0;
            std::int64_t limit = 0;
            if (!QueryNumber(request, "after", 0, after, response) ||
                !QueryNumber(request, "limit", kMostListed, limit, response)) {
                return;
            }
            m_store.ExpireMessages(NowMs());
            nlohmann::json list = nlohmann::json::array();
            for (const Message& message : m_store.ListMessages(state, after, ListLimit(limit))) {
                list.push_back(MessageJson(
                    message, FindDefaults(m_defaults, message.modem.empty() ? message.request.modem
                                                                            : message.modem)));
            }
            Reply(response, 200, nlohmann::json{{"messages", list}});
        });

    server.Get("/v1/inbox", [this](const HttpServerRequest& request, HttpServerResponse& response) {
        std::int64_t since = 0;
        std::int64_t limit = 0;
        if (!QueryNumber(request, "since", 0, since, response) ||
            !QueryNumber(request, "limit", kMostListed, limit, response)) {
            return;
        }
        nlohmann::json list = nlohmann::json::array();
        for (const InboxMessage& message : m_store.ListInbox(since, ListLimit(limit))) {
            list.push_back(InboxJson(message));
        }
        Reply(response, 200, nlohmann::json{{"messages", list}});
    });

    server.Delete(R"(/v1/inbox/([^/]+))",
                  [this](const HttpServerRequest& request, HttpServerResponse& response) {
                      std::int64_t id = 0;
                      if (!ParseNumber(request.matches[1], id) || !m_store.DeleteInboxMessage(id)) {
                          ReplyError(response, 404, "no such message");
                          return;
                      }
                      response.status = 204;
                  });

    server.Post("/v1/parts", [](const HttpServerRequest& request, HttpServerResponse& response) {
        std::string answer;
        response.status = PartsAnswer(request.body, answer);
        response.set_content(answer, kJson);
    });

    server.Get("/v1/events", [this](const HttpServerRequest&, HttpServerResponse& response) {
        if (m_pHub == nullptr || !m_pHub->HasRoom()) {
            ReplyError(response, 503, "too many event streams are open");
            return;
        }
        response.set_header("Cache-Control", "no-store");
        CEventHub* hub = m_pHub;
        response.set_stream("text/event-stream", [hub](std::shared_ptr<CHttpStream> stream) {
            // Each event is queued on the stream and never waited for: a watcher that stops
            // reading is cut off by the server once its queue is full, and leaves the hub
            // at the next event or keep-alive. The first line goes as the watch begins,
            // before any event, so that the page reads the records again without missing
            // one.
            const bool watching = hub->Watch(
                [stream](const Event& event) { return stream->Write(FormatEvent(event)); },
                [stream] { return stream->Write(EventStreamOpening()); });
            if (!watching) {
                stream->Close();
            }
        });
    });

    // The console's files, after the pre-routing handler let them pass without a token.
    server.Get(R"(/|/[A-Za-z0-9_-]+\.[a-z]+)",
               [this](const HttpServerRequest& request, HttpServerResponse& response) {
                   const WebFile* file = m_bWebConsole ? FindWebFile(request.path) : nullptr;
                   if (file == nullptr) {
                       ReplyError(response, 404, "no such resource");
                       return;
                   }
                   for (const auto& header : WebFileHeaders()) {
                       response.set_header(header.first, header.second);
                   }
                   response.set_content(reinterpret_cast<const char*>(file->data), file->size,
                                        file->contentType);
               });

    // The document of every route here (api/openapi.json), without a token.
    server.Get("/v1/openapi.json", [](const HttpServerRequest&, HttpServerResponse& response) {
        response.set_content(ApiDocument(), kJson);
    });

    server.Get("/v1/modems", [this](const HttpServerRequest&, HttpServerResponse& response) {
        nlohmann::json list = nlohmann::json::array();
        for (const ModemStatus& status : m_board.Snapshot()) {
            list.push_back(ModemWithCounts(status));
        }
        Reply(response, 200, nlohmann::json{{"modems", list}});
    });

    server.Post(R"(/v1/modems/([^/]+)/ussd)",
                [this](const HttpServerRequest& request, HttpServerResponse& response) {
                    Ussd(request, response);
                });

    server.Get(R"(/v1/modems/([^/]+))",
               [this](const HttpServerRequest& request, HttpServerResponse& response) {
                   const std::optional<ModemStatus> status = FindModem(request.matches[1]);
                   if (!status) {
                       ReplyError(response, 404, "no such modem");
                       return;
                   }
                   Reply(response, 200, ModemWithCounts(*status));
               });
}

void CApiServer::Ussd(const HttpServerRequest& request, HttpServerResponse& response) {
    const std::optional<ModemStatus> modem = FindModem(request.matches[1]);
    if (!modem || m_pUssdDesk == nullptr) {
        ReplyError(response, 404, "no such modem");
        return;
    }
    std::string code;
    std::vector<std::string> replies;
    const std::string problem = UssdRequestProblem(request.body, code, replies);
    if (!problem.empty()) {
        ReplyError(response, 400, problem);
        return;
    }
    if (!modem->connected || modem->stopped) {
        ReplyError(response, 503, "modem " + modem->name + " is not connected");
        return;
    }
    const std::optional<UssdOutcome> outcome =
        m_pUssdDesk->Ask(modem->name, code, replies, kUssdTakeMs);
    if (!outcome) {
        ReplyError(response, 504, "modem " + modem->name + " did not take the request in time");
        return;
    }
    const nlohmann::json answers = UssdAnswersJson(outcome->answers);
    if (outcome->error != 0) {
        const int status = outcome->error == atsms::ERR_USSD_NO_ANSWER ? 504 : 502;
        Reply(
            response, status,
            nlohmann::json{{"error", Windows1252ToUtf8(CGSMModem::GetErrorMessage(outcome->error))},
                           {"code", outcome->error},
                           {"answers", answers}});
        return;
    }
    const UssdAnswer& last = outcome->answers.back();
    Reply(response, 200,
          nlohmann::json{{"text", last.text}, {"status", last.status}, {"answers", answers}});
}

std::optional<ModemStatus> CApiServer::FindModem(const std::string& name) const {
    for (const ModemStatus& status : m_board.Snapshot()) {
        if (status.name == name) {
            return status;
        }
    }
    return std::nullopt;
}

nlohmann::json CApiServer::ModemWithCounts(const ModemStatus& status) {
    nlohmann::json json = ModemJson(status);
    if (const std::optional<ModemCounts> counts = m_store.GetModemCounts(status.name, NowMs())) {
        AddModemCounts(json, status.limits, *counts);
    }
    return json;
}

void CApiServer::Changed(HttpServerResponse& response, ChangeResult result, MessageState state,
                         const std::string& done, std::int64_t id) {
    switch (result) {
        case ChangeResult::Done:
            m_log.Info("message " + std::to_string(id) + " " + done);
            break;
        case ChangeResult::NotFound:
            ReplyError(response, 404, "no such message");
            break;
        case ChangeResult::WrongState:
            Reply(response, 409,
                  nlohmann::json{{"error", StateConflict(state)},
                                 {"state", MessageStateName(state)}});
            break;
        case ChangeResult::Failed:
            m_log.Error("database: " + m_store.GetLastError());
            ReplyError(response, 503, "the database failed");
            break;
    }
}

void CApiServer::SetMetrics(CMetrics& metrics, bool serve, bool tokenNeeded) {
    CountRequests(*m_pServer, metrics);
    if (serve) {
        ServeMetrics(*m_pServer, metrics);
        m_bMetricsOpen = !tokenNeeded;
    }
}

bool CApiServer::Start(const std::string& host, int port) {
    std::string error;
    if (!m_pServer->Start(host, port, error)) {
        m_log.Error("api: " + error);
        return false;
    }
    m_nPort = m_pServer->GetPort();
    m_bRunning = true;
    m_log.Info("api: listening on " + host + ":" + std::to_string(m_nPort));
    return true;
}

void CApiServer::Stop() {
    if (!m_bRunning) {
        return;
    }
    m_bRunning = false;
    // The hub lets go of the streams, which the server then closes.
    if (m_pHub != nullptr) {
        m_pHub->Close();
    }
    m_pServer->Stop();
}

}  // namespace atsms::smsd
