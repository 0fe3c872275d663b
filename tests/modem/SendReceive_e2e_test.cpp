// End to end, in real time: a message sent with a status report through a pseudo-terminal
// to a scripted modem, then the report read back, carrying the sent message's reference.
// The log compares the wall time of each call with the fixed waits it must take.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>

#if !defined(_WIN32)

#include "support/PtyModem.h"

namespace {

using atsms::test::PtyModem;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void Log(const char* what, long long wallMs, long long waitsMs, int answers) {
    std::printf(
        "[ timing ] %s: %lld ms wall, %lld ms of fixed waits, %lld ms more for %d "
        "answers read\n",
        what, wallMs, waitsMs, wallMs - waitsMs, answers);
    ::testing::Test::RecordProperty(std::string(what) + " wall ms", std::to_string(wallMs));
}

TEST(SendReceiveE2E, StatusReportOfASentMessageCarriesItsReference) {
    PtyModem pty(42);
    ASSERT_TRUE(pty.IsOpen());
    CGSMModem modem;
    // Only failures wait out the limit; a short one keeps a broken run short.
    modem.SetReadTimeout(1500);
    modem.SetServiceCenterAddress("+491710760000");
    ASSERT_TRUE(modem.Connect(pty.SlavePath().c_str(), 9600, 8, 0, 0)) << modem.GetLastError();

    const Clock::time_point sendStart = Clock::now();
    const int reference = modem.DoSendSMS("+4912345678", "hello", true, 1);
    const long long sendMs = MsSince(sendStart);
    ASSERT_EQ(reference, 42) << "error " << modem.GetLastError();

    const Clock::time_point readStart = Clock::now();
    EXPECT_EQ(modem.DoReadSMS(), 2) << "error " << modem.GetLastError();
    const long long readMs = MsSince(readStart);

    EXPECT_EQ(modem.GetRecvSMSReferenceNumber(), reference);
    EXPECT_EQ(modem.GetRecvSMSSenderPhoneNumber(), "+4912345678");
    EXPECT_EQ(modem.GetRecvSMSStatusReport(), 0);
    EXPECT_EQ(modem.GetRecvSMSTimestamp(), "2025-08-13 12:46:04");
    EXPECT_EQ(modem.GetRecvSMSText(), "");
    EXPECT_EQ(pty.StoredCount(), 0u);
    const std::vector<std::string> commands = pty.Commands();
    ASSERT_GE(commands.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(commands.end() - 5, commands.end()),
              (std::vector<std::string>{"AT+CMGS=18\r", "0031000A9194214365870000FF05E8329BFD06",
                                        "AT+CMGL=4\r", "AT+CMGR=1\r", "AT+CMGD=1\r"}));
    EXPECT_TRUE(modem.Disconnect());

    // The first send prepares the modem: the PIN query's 1000 ms, then 2000 and 5000 ms; it
    // reads nine answers of the preparation and one of its own. The read waits 5000 and
    // 1000 ms and reads three answers.
    constexpr long long kSendWaitsMs = 1000 + 2000 + 5000;
    constexpr long long kReadWaitsMs = 5000 + 1000;
    Log("send with preparation", sendMs, kSendWaitsMs, 10);
    Log("read", readMs, kReadWaitsMs, 3);
    EXPECT_GE(sendMs, kSendWaitsMs);
    EXPECT_GE(readMs, kReadWaitsMs);
}

// Answer pacing over a real line: the reader's waits in poll end at each answer, so the same
// dialogue takes none of the fixed waits.
TEST(SendReceiveE2E, AnswerPacedSendAndReadTakeNoFixedWaits) {
    PtyModem pty(7);
    ASSERT_TRUE(pty.IsOpen());
    CGSMModem modem;
    modem.SetPacing(atsms::PACING_ANSWER);
    modem.SetReadTimeout(1500);
    modem.SetServiceCenterAddress("+491710760000");
    ASSERT_TRUE(modem.Connect(pty.SlavePath().c_str(), 9600, 8, 0, 0)) << modem.GetLastError();

    const Clock::time_point start = Clock::now();
    for (int reference = 7; reference < 10; ++reference) {
        ASSERT_EQ(modem.DoSendSMS("+4912345678", "hello", true, 1), reference)
            << "error " << modem.GetLastError();
    }
    for (int reference = 7; reference < 10; ++reference) {
        ASSERT_EQ(modem.DoReadSMS(), 2) << "error " << modem.GetLastError();
        EXPECT_EQ(modem.GetRecvSMSReferenceNumber(), reference);
    }
    const long long wallMs = MsSince(start);
    EXPECT_EQ(pty.StoredCount(), 0u);
    EXPECT_TRUE(modem.Disconnect());

    // Under fixed pacing one send alone waits 7000 ms.
    Log("answer-paced: three sends, the first preparing, and three reads", wallMs, 0, 24);
    EXPECT_LT(wallMs, 7000);
}

}  // namespace

#else

TEST(SendReceiveE2E, NeedsAPseudoTerminal) {
    GTEST_SKIP() << "pseudo-terminals are a POSIX facility";
}

#endif
