// Which TP-Status values end the wait for a report and which say delivered.
#include "cli/ReportWait.h"

#include <gtest/gtest.h>

namespace atsms::cli {
namespace {

TEST(ReportWait, FinalAndDeliveredStates) {
    const struct {
        int status;
        bool final;
        bool delivered;
    } cases[] = {
        {0x00, true, true},   {0x01, true, true},   {0x1F, true, true},
        {0x20, false, false}, {0x3F, false, false}, {0x40, true, false},
        {0x46, true, false},  {0x60, true, false},  {0x7F, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsFinalStatus(c.status), c.final) << c.status;
        EXPECT_EQ(IsDelivered(c.status), c.delivered) << c.status;
    }
}

}  // namespace
}  // namespace atsms::cli
