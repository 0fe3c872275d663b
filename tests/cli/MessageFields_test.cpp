#include "cli/MessageFields.h"

#include <algorithm>

#include <atsms/GSMModem.h>

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

TEST(MessageFields, NamesTheFieldsInOrder) {
    MessageRecord deliver;
    deliver.type = 0;
    deliver.number = "MyBank";
    deliver.text = "Grüße 😀";
    deliver.serviceCentreTime = "2025-08-13 12:45:03";
    deliver.dcs = 8;
    EXPECT_EQ(JsonObject(MessageFields(deliver)),
              R"({"type":"deliver","type_code":0,"number":"MyBank","text":"Grüße 😀",)"
              R"("service_centre_time":"2025-08-13 12:45:03","discharge_time":"","status":-1,)"
              R"("status_text":null,"reference":-1,"dcs":8,"class":null,"concat":null,)"
              R"("data":null,"service_centre_time_iso":null,"discharge_time_iso":null})");
}

TEST(MessageFields, ClassConcatDataAndThePartsOfAJoinedMessage) {
    MessageRecord m;
    m.dcs = 0x14;
    m.messageClass = 0;
    m.data = "0102FF";
    m.concat = {300, 2, 3};
    const JsonFields part = MessageFields(m);
    ASSERT_EQ(part.size(), 15u);
    EXPECT_EQ(JsonValueText(part[10].second), "0");
    EXPECT_EQ(JsonValueText(part[11].second), R"({"reference":300,"part":2,"total":3})");
    EXPECT_EQ(JsonValueText(part[12].second), R"("0102FF")");

    m.concat = {};
    m.parts = {{7, 1, 2}, {7, 2, 2}};
    const JsonFields joined = MessageFields(m);
    ASSERT_EQ(joined.size(), 16u);
    EXPECT_EQ(JsonValueText(joined[11].second), "null");
    EXPECT_EQ(joined[15].first, "parts");
    EXPECT_EQ(JsonValueText(joined[15].second),
              R"([{"reference":7,"part":1,"total":2},{"reference":7,"part":2,"total":2}])");
}

TEST(MessageFields, TimeStampsWithTheirZoneAndWhereTheMessageIsStored) {
    MessageRecord report;
    report.type = 2;
    report.status = 0;
    report.serviceCentreTimeISO = "2025-08-13T12:45:03+02:00";
    report.dischargeTimeISO = "2025-08-13T12:46:04-06:00";
    report.index = 4;
    report.storage = "SR";
    report.storedStatus = SMS_STORED_READ;
    const std::string json = JsonObject(StoredMessageFields(report));
    EXPECT_NE(json.find(R"("service_centre_time_iso":"2025-08-13T12:45:03+02:00",)"
                        R"("discharge_time_iso":"2025-08-13T12:46:04-06:00",)"
                        R"("index":4,"storage":"SR","storage_status":"read"})"),
              std::string::npos)
        << json;
    const struct {
        int stored;
        const char* name;
        bool received;
    } cases[] = {{SMS_STORED_UNREAD, "\"unread\"", true},
                 {SMS_STORED_READ, "\"read\"", true},
                 {SMS_STORED_UNSENT, "\"unsent\"", false},
                 {SMS_STORED_SENT, "\"sent\"", false},
                 {-1, "null", true}};
    for (const auto& c : cases) {
        report.storedStatus = c.stored;
        const JsonFields fields = StoredMessageFields(report);
        EXPECT_EQ(JsonValueText(fields.back().second), c.name);
        EXPECT_EQ(IsReceived(report), c.received) << c.stored;
    }
}

TEST(MessageFields, AnUnreadableMessageCarriesItsRawPduIndexAndStorage) {
    MessageRecord m;
    m.type = kUnreadable;
    m.pdu = "0004ZZ";
    m.index = 7;
    m.storage = "ME";
    const JsonFields fields = MessageFields(m);
    EXPECT_EQ(JsonValueText(fields.front().second), R"("unreadable")");
    ASSERT_GE(fields.size(), 3u);
    const std::size_t n = fields.size();
    EXPECT_EQ(fields[n - 3].first, "pdu");
    EXPECT_EQ(JsonValueText(fields[n - 3].second), R"("0004ZZ")");
    EXPECT_EQ(fields[n - 2].first, "index");
    EXPECT_EQ(JsonValueText(fields[n - 2].second), "7");
    EXPECT_EQ(fields[n - 1].first, "storage");
    EXPECT_EQ(JsonValueText(fields[n - 1].second), R"("ME")");
    // A listing gives them once.
    const JsonFields stored = StoredMessageFields(m);
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(),
                            [](const auto& field) { return field.first == "index"; }),
              1);
}

TEST(MessageFields, OnlyAStatusReportHasAStatusText) {
    const struct {
        int type;
        const char* name;
    } cases[] = {{0, "deliver"}, {1, "submit"}, {2, "status-report"}};
    for (const auto& c : cases) {
        MessageRecord m;
        m.type = c.type;
        m.status = 70;
        const JsonFields fields = MessageFields(m);
        EXPECT_EQ(fields[0].second, JsonValue(std::string(c.name)));
        EXPECT_EQ(fields[1].second, JsonValue(std::int64_t{c.type}));
        ASSERT_EQ(fields[7].first, "status_text");
        if (c.type == 2) {
            EXPECT_EQ(fields[7].second, JsonValue(CGSMModem::GetDeliveryStatusText(70)));
        } else {
            EXPECT_EQ(fields[7].second, JsonValue(nullptr));
        }
    }
}

}  // namespace
}  // namespace atsms::cli
