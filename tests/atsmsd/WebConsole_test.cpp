#include "atsmsd/WebConsole.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace atsms::smsd {
namespace {

std::string Text(const WebFile& file) {
    return std::string(reinterpret_cast<const char*>(file.data), file.size);
}

TEST(WebConsole, ThePageAndItsFilesAreCompiledIn) {
    const WebFile* page = FindWebFile("/");
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->path, "/index.html");
    EXPECT_STREQ(page->contentType, "text/html; charset=utf-8");
    EXPECT_EQ(FindWebFile("/index.html"), page);
    EXPECT_NE(Text(*page).find("<label for=\"token\">Token</label>"), std::string::npos);
    const struct {
        const char* path;
        const char* type;
    } files[] = {{"/app.js", "text/javascript; charset=utf-8"},
                 {"/style.css", "text/css; charset=utf-8"},
                 {"/icon.svg", "image/svg+xml"}};
    for (const auto& file : files) {
        const WebFile* found = FindWebFile(file.path);
        ASSERT_NE(found, nullptr) << file.path;
        EXPECT_STREQ(found->contentType, file.type);
        EXPECT_GT(found->size, 0u);
    }
    for (const char* path :
         {"", "/v1/messages", "/index.html/", "/../index.html", "/web/app.js", "/APP.JS"}) {
        EXPECT_EQ(FindWebFile(path), nullptr) << path;
    }
}

// What the page loads and what the modules import is there: a missing file would leave the
// console blank in the browser only.
TEST(WebConsole, EveryReferenceResolves) {
    const std::regex reference(R"re((?:src|href)="([^"]+)"|from "\.(/[^"]+)")re");
    int references = 0;
    for (std::size_t i = 0; i < kWebFileCount; ++i) {
        const std::string text = Text(kWebFiles[i]);
        for (auto it = std::sregex_iterator(text.begin(), text.end(), reference);
             it != std::sregex_iterator(); ++it) {
            const std::string target = (*it)[1].matched ? "/" + (*it)[1].str() : (*it)[2].str();
            EXPECT_NE(FindWebFile(target), nullptr) << kWebFiles[i].path << " needs " << target;
            ++references;
        }
    }
    EXPECT_GE(references, 8);
}

// Texts from messages and modems go in as text: the console's code never hands a string to
// the HTML parser, and the page has no inline script or style (the policy forbids both).
TEST(WebConsole, NoHtmlFromStringsAndNothingInline) {
    const std::regex parsesHtml(
        R"(innerHTML|outerHTML|insertAdjacentHTML|document\.write|eval\(|new Function)");
    const std::regex inlineCode(R"(<script>|<style|\sstyle=|\son[a-z]+=)");
    for (std::size_t i = 0; i < kWebFileCount; ++i) {
        const std::string text = Text(kWebFiles[i]);
        EXPECT_FALSE(std::regex_search(text, parsesHtml)) << kWebFiles[i].path;
        if (std::string(kWebFiles[i].contentType).rfind("text/html", 0) == 0) {
            EXPECT_FALSE(std::regex_search(text, inlineCode)) << kWebFiles[i].path;
        }
    }
}

TEST(WebConsole, TheHeadersOfItsFiles) {
    const auto& headers = WebFileHeaders();
    auto value = [&headers](const std::string& name) {
        for (const auto& header : headers) {
            if (header.first == name) {
                return header.second;
            }
        }
        return std::string();
    };
    EXPECT_EQ(value("Content-Security-Policy"), "default-src 'self'; frame-ancestors 'none'");
    EXPECT_EQ(value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(value("Referrer-Policy"), "no-referrer");
}

}  // namespace
}  // namespace atsms::smsd
