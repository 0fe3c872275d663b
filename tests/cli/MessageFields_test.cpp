#include "cli/MessageFields.h"

#include <atsms/GSMModem.h>

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

TEST(MessageFields, NamesTheFieldsInOrderWithTextsInUtf8) {
    MessageRecord deliver;
    deliver.type = 0;
    deliver.number = "+4912345678";
    deliver.text =
        "Gr\xFC\xDF"
        "e";
    deliver.serviceCentreTime = "2025-08-13 12:45:03";
    EXPECT_EQ(JsonObject(MessageFields(deliver)),
              R"({"type":"deliver","type_code":0,"number":"+4912345678","text":"Grüße",)"
              R"("service_centre_time":"2025-08-13 12:45:03","discharge_time":"","status":-1,)"
              R"("status_text":null,"reference":-1})");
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
