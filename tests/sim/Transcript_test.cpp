#include "sim/Transcript.h"

#include <gtest/gtest.h>

#include <sstream>

namespace atsms::sim {
namespace {

TEST(SimTranscript, OneEntryPerPassageWithTimeAndDirection) {
    std::ostringstream out;
    Transcript t(&out, Micros(5000000));
    t.Received("AT\r", Micros(6234000));
    t.Sent("AT\r\r\nOK\r\n", Micros(6240500));
    t.Note("client closed the port", Micros(65000000));
    t.Sent("", Micros(66000000));  // nothing passed: no entry
    EXPECT_EQ(out.str(),
              "[    1.234] << AT\\r\n"
              "[    1.240] >> AT\\r\\r\\nOK\\r\\n\n"
              "[   60.000] -- client closed the port\n");
}

TEST(SimTranscript, WithoutAStreamNothingHappens) {
    Transcript t(nullptr, Micros(0));
    t.Received("AT\r", Micros(1));
}

}  // namespace
}  // namespace atsms::sim
