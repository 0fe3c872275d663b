#include "atsmsd/ReportMatching.h"

#include <gtest/gtest.h>

namespace atsms::smsd {
namespace {

TEST(IsSameNumber, FormsOfOneNumber) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"+491710000001", "+491710000001", true},
        {"+491710000001", "00491710000001", true},
        {"+491710000001", "01710000001", true},
        {"+491710000001", "491710000001", true},
        {"+491710000001", "+491710000002", false},
        {"+491710000001", "+441710000001", false},
        {"12345", "912345", false},  // too short to match as a tail
        {"", "", false},
        {"+4930123", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSameNumber(c.a, c.b), c.same) << c.a << " / " << c.b;
        EXPECT_EQ(IsSameNumber(c.b, c.a), c.same) << c.b << " / " << c.a;
    }
}

TEST(ReportStatus, FinalAndDelivered) {
    struct Case {
        int status;
        bool final;
        bool delivered;
    };
    const Case cases[] = {{0, true, true},      {0x1F, true, true},  {0x20, false, false},
                          {0x3F, false, false}, {0x40, true, false}, {0x46, true, false},
                          {0x60, true, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(IsFinalStatus(c.status), c.final) << c.status;
        EXPECT_EQ(IsDeliveredStatus(c.status), c.delivered) << c.status;
    }
}

TEST(UndeliveredError, PartStatusAndText) {
    const std::string error = UndeliveredError(2, 70);
    EXPECT_EQ(error.rfind("part 2 not delivered: status 70", 0), 0u) << error;
    EXPECT_GT(error.size(), std::string("part 2 not delivered: status 70").size()) << error;
}

TEST(ChooseReportCandidate, TheRecipientAndTheClosestTime) {
    const std::vector<ReportCandidate> candidates = {
        {1, 1, "+491710000001", 1000},
        {2, 1, "+491710000002", 5000},
        {3, 1, "+491710000001", 9000},
    };
    EXPECT_EQ(ChooseReportCandidate(candidates, "+491710000001", 1500), 0);
    EXPECT_EQ(ChooseReportCandidate(candidates, "+491710000001", 8000), 2);
    EXPECT_EQ(ChooseReportCandidate(candidates, "+491710000002", 1000), 1);
    // Without a time the latest send wins.
    EXPECT_EQ(ChooseReportCandidate(candidates, "01710000001", 0), 2);
    EXPECT_EQ(ChooseReportCandidate(candidates, "+491710000009", 1000), -1);
    EXPECT_EQ(ChooseReportCandidate({}, "+491710000001", 1000), -1);
}

}  // namespace
}  // namespace atsms::smsd
