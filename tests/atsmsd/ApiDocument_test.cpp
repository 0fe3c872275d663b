#include "atsmsd/ApiDocument.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <regex>
#include <sstream>

#include "atsmsd/Api.h"
#include "atsmsd/SqliteStore.h"

namespace atsms::smsd {
namespace {

// A path of the document with its parameters filled in as a client would.
std::string Sample(const std::string& templated) {
    static const std::pair<const char*, const char*> kValues[] = {
        {"{id}", "7"}, {"{name}", "a"}, {"{file}", "index.html"}};
    std::string path = templated;
    for (const auto& [parameter, value] : kValues) {
        for (std::size_t at = path.find(parameter); at != std::string::npos;
             at = path.find(parameter)) {
            path.replace(at, std::string(parameter).size(), value);
        }
    }
    return path;
}

std::string Upper(std::string method) {
    for (char& c : method) {
        c = static_cast<char>(c - 'a' + 'A');
    }
    return method;
}

class ApiDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_store.Open());
        DeclareServiceMetrics(m_metrics, "0");
        m_api.SetMetrics(m_metrics, true, true);
        m_document = nlohmann::json::parse(ApiDocument());
    }

    CSqliteStore m_store{":memory:"};
    CModemBoard m_board{{"/dev/a"}, nullptr, {"a"}};
    std::ostringstream m_logText;
    CLog m_log{m_logText, false};
    CApiServer m_api{m_store, m_board, m_log, "t", 4096, nullptr};
    CMetrics m_metrics;
    nlohmann::json m_document;
};

TEST_F(ApiDocumentTest, EveryRouteOfTheServerIsDocumentedAndTheReverse) {
    ASSERT_EQ(m_document["openapi"], "3.1.0");
    const std::vector<HttpRoute> routes = m_api.GetRoutes();
    ASSERT_FALSE(routes.empty());
    std::vector<bool> documented(routes.size(), false);
    for (const auto& [path, item] : m_document["paths"].items()) {
        for (const auto& [method, operation] : item.items()) {
            if (method == "parameters") {
                continue;
            }
            ASSERT_TRUE(operation.contains("responses")) << method << " " << path;
            // The first route that matches is the one that serves it, as the server picks.
            const std::string sample = Sample(path);
            bool served = false;
            for (std::size_t i = 0; i < routes.size() && !served; ++i) {
                if (routes[i].method == Upper(method) &&
                    std::regex_match(sample, std::regex(routes[i].pattern))) {
                    served = true;
                    documented[i] = true;
                }
            }
            EXPECT_TRUE(served) << "documented, not served: " << method << " " << path;
        }
    }
    for (std::size_t i = 0; i < routes.size(); ++i) {
        EXPECT_TRUE(documented[i])
            << "served, not documented: " << routes[i].method << " " << routes[i].pattern;
    }
}

TEST_F(ApiDocumentTest, EveryReferenceResolvesAndEveryPathParameterIsDeclared) {
    std::vector<std::string> references;
    std::function<void(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
        if (node.is_object()) {
            for (const auto& [key, value] : node.items()) {
                if (key == "$ref") {
                    references.push_back(value.get<std::string>());
                } else {
                    walk(value);
                }
            }
        } else if (node.is_array()) {
            for (const auto& value : node) {
                walk(value);
            }
        }
    };
    walk(m_document);
    ASSERT_FALSE(references.empty());
    for (const std::string& reference : references) {
        ASSERT_EQ(reference.rfind("#/", 0), 0u) << reference;
        EXPECT_TRUE(m_document.contains(nlohmann::json::json_pointer(reference.substr(1))))
            << reference;
    }
    const std::regex parameter(R"(\{([a-z]+)\})");
    for (const auto& [path, item] : m_document["paths"].items()) {
        for (std::sregex_iterator it(path.begin(), path.end(), parameter), end; it != end; ++it) {
            bool declared = false;
            for (const auto& given : item.value("parameters", nlohmann::json::array())) {
                declared = declared || (given["in"] == "path" && given["name"] == (*it)[1].str());
            }
            EXPECT_TRUE(declared) << path << " " << (*it)[1];
        }
    }
}

TEST_F(ApiDocumentTest, ServedWithoutATokenAsCompiledIn) {
    ASSERT_TRUE(m_api.Start("127.0.0.1", 0));
    httplib::Client client("127.0.0.1", m_api.GetPort());
    const auto document = client.Get("/v1/openapi.json");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->status, 200);
    EXPECT_EQ(document->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(nlohmann::json::parse(document->body), m_document);
    // The metrics, served here too, need the token.
    const auto metrics = client.Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->status, 401);
    m_api.Stop();
}

}  // namespace
}  // namespace atsms::smsd
