#include "sim/Control.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace atsms::sim {
namespace {

TEST(SimControl, ParsesEveryCommand) {
    std::string error;
    std::optional<ControlCommand> c = ParseControlLine("deliver +4930123 Hello there", error);
    ASSERT_TRUE(c.has_value()) << error;
    EXPECT_EQ(c->kind, ControlCommand::Kind::Deliver);
    EXPECT_EQ(c->text.originator, "+4930123");
    EXPECT_EQ(c->text.text, "Hello there");

    c = ParseControlLine("pdu 1 00ZZ", error);
    EXPECT_FALSE(c.has_value());  // not a PDU
    EXPECT_FALSE(error.empty());

    c = ParseControlLine("pdu 00040C9194710100001000005280312154308005E8329BFD06", error);
    ASSERT_TRUE(c.has_value()) << error;
    EXPECT_EQ(c->kind, ControlCommand::Kind::Pdu);
    EXPECT_EQ(c->pdu.stat, 0);

    c = ParseControlLine("deliver-long size=3 parts=2 MyBank Hello", error);
    ASSERT_TRUE(c.has_value()) << error;
    EXPECT_EQ(c->kind, ControlCommand::Kind::DeliverText);
    EXPECT_TRUE(c->request.concatenated);
    EXPECT_EQ(c->request.parts, std::vector<int>({2}));
    EXPECT_EQ(c->request.originator, "MyBank");
    EXPECT_EQ(c->request.text, "Hello");
    // The part numbers are checked against the text when the line is read.
    EXPECT_FALSE(ParseControlLine("deliver-long parts=2 size=153 MyBank Hello", error));
    EXPECT_EQ(error, "deliver-long: there is no part 2 of 1");
    c = ParseControlLine("deliver-ucs2 +4930123 Привет", error);
    ASSERT_TRUE(c.has_value()) << error;
    EXPECT_TRUE(c->request.ucs2);
    EXPECT_FALSE(c->request.concatenated);
    EXPECT_TRUE(StoresMessage(*c));

    c = ParseControlLine("report 7", error);
    ASSERT_TRUE(c.has_value()) << error;
    EXPECT_EQ(c->reference, 7);
    EXPECT_EQ(c->status, 0);
    EXPECT_EQ(c->recipient, "");
    c = ParseControlLine("report 7 70 +4912345678", error);
    ASSERT_TRUE(c.has_value()) << error;
    EXPECT_EQ(c->status, 70);
    EXPECT_EQ(c->recipient, "+4912345678");

    c = ParseControlLine("urc +CMTI: \"SM\",3", error);
    ASSERT_TRUE(c.has_value()) << error;
    EXPECT_EQ(c->line, "+CMTI: \"SM\",3");

    c = ParseControlLine("silent on", error);
    ASSERT_TRUE(c.has_value()) << error;
    EXPECT_TRUE(c->on);
    EXPECT_EQ(ParseControlLine("clear", error)->kind, ControlCommand::Kind::Clear);
    EXPECT_EQ(ParseControlLine("QUIT", error)->kind, ControlCommand::Kind::Quit);
    EXPECT_EQ(ParseControlLine("unplug", error)->kind, ControlCommand::Kind::Unplug);
    EXPECT_EQ(ParseControlLine("plug", error)->kind, ControlCommand::Kind::Plug);
    EXPECT_FALSE(ParseControlLine("plug in", error).has_value());
}

TEST(SimControl, BlankAndCommentLinesAreNoErrorsButBadOnesAre) {
    std::string error;
    EXPECT_FALSE(ParseControlLine("   ", error).has_value());
    EXPECT_TRUE(error.empty());
    EXPECT_FALSE(ParseControlLine("# note", error).has_value());
    EXPECT_TRUE(error.empty());
    for (const char* bad : {"report 256", "report x", "silent maybe", "urc", "deliver +49",
                            "deliver-ucs2 MyBank", "frobnicate", "clear now"}) {
        EXPECT_FALSE(ParseControlLine(bad, error).has_value()) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(SimControlFifo, DeliversCompleteLinesAndRemovesItself) {
    std::string path = ::testing::TempDir() + "atsms-sim-control-" + std::to_string(getpid());
    {
        ControlFifo fifo;
        std::string error;
        ASSERT_TRUE(fifo.Open(path, error)) << error;
        int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, "clear\nsilent o", 14), 14);
        EXPECT_EQ(fifo.ReadLines(), std::vector<std::string>{"clear"});
        ASSERT_EQ(write(writer, "n\n", 2), 2);
        close(writer);  // a writer that goes away does not end the channel
        EXPECT_EQ(fifo.ReadLines(), std::vector<std::string>{"silent on"});
        writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(write(writer, "quit\n", 5), 5);
        close(writer);
        EXPECT_EQ(fifo.ReadLines(), std::vector<std::string>{"quit"});
    }
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace atsms::sim
