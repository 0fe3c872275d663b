#include "cli/MessageFields.h"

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
              R"("data":null})");
}

TEST(MessageFields, ClassConcatDataAndThePartsOfAJoinedMessage) {
    MessageRecord m;
    m.dcs = 0x14;
    m.messageClass = 0;
    m.data = "0102FF";
    m.concat = {300, 2, 3};
    const JsonFields part = MessageFields(m);
    ASSERT_EQ(part.size(), 13u);
    EXPECT_EQ(JsonValueText(part[10].second), "0");
    EXPECT_EQ(JsonValueText(part[11].second), R"({"reference":300,"part":2,"total":3})");
    EXPECT_EQ(JsonValueText(part[12].second), R"("0102FF")");

    m.concat = {};
    m.parts = {{7, 1, 2}, {7, 2, 2}};
    const JsonFields joined = MessageFields(m);
    ASSERT_EQ(joined.size(), 14u);
    EXPECT_EQ(JsonValueText(joined[11].second), "null");
    EXPECT_EQ(joined[13].first, "parts");
    EXPECT_EQ(JsonValueText(joined[13].second),
              R"([{"reference":7,"part":1,"total":2},{"reference":7,"part":2,"total":2}])");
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
