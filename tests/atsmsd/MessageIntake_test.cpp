#include "atsmsd/MessageIntake.h"

#include <gtest/gtest.h>

#include "atsmsd/SqliteStore.h"

namespace atsms::smsd {
namespace {

constexpr std::int64_t kNow = 1'700'000'000'000;

class MessageIntakeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_store.Open()); }
    Intake Take(const std::string& body, const std::string* key = nullptr) {
        return TakeMessageRequest(
            m_store, body, key, [](const std::string& name) { return name == "usb0"; }, kNow);
    }
    CSqliteStore m_store{":memory:"};
};

TEST_F(MessageIntakeTest, OncePerKeyAndItsRequest) {
    const std::string key = "ref-1";
    const Intake first = Take(R"({"to":"+4917012","text":"hi"})", &key);
    EXPECT_EQ(first.status, 201);
    // The same request in another form is the same request.
    const Intake again = Take(R"({ "text": "hi", "to": "+4917012" })", &key);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.id, first.id);
    EXPECT_EQ(Take(R"({"to":"+4917012","text":"other"})", &key).status, 422);
    EXPECT_EQ(m_store.ListMessages(std::nullopt, 0, 10).size(), 1u);
    EXPECT_EQ(Take(R"({"to":"+4917012","text":"hi"})").status, 201);
    EXPECT_EQ(m_store.ListMessages(std::nullopt, 0, 10).size(), 2u);
}

TEST_F(MessageIntakeTest, RefusalsQueueNothing) {
    const std::string badKey = "caf\xc3\xa9";
    const std::string emptyKey;
    const std::pair<Intake, const char*> refused[] = {
        {Take(R"({"to":"abc","text":"hi"})"), "to"},
        {Take(R"({"to":"+4917012","text":"hi","modem":"usb9"})"), "no modem is named usb9"},
        {Take(R"({"to":"+4917012","text":"hi","expires_at":"2000-01-01T00:00:00Z"})"),
         "expires_at"},
        {Take(R"({"to":"+4917012","text":"hi"})", &badKey), "Idempotency-Key"},
        {Take(R"({"to":"+4917012","text":"hi"})", &emptyKey), "Idempotency-Key"},
    };
    for (const auto& [intake, words] : refused) {
        EXPECT_EQ(intake.status, 400) << words;
        EXPECT_NE(intake.error.find(words), std::string::npos) << intake.error;
    }
    EXPECT_TRUE(m_store.ListMessages(std::nullopt, 0, 10).empty());
    EXPECT_EQ(Take(R"({"to":"+4917012","text":"hi","modem":"usb0"})").status, 201);
}

}  // namespace
}  // namespace atsms::smsd
