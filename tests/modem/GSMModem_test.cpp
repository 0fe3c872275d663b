#include <atsms/GSMModem.h>

#include <gtest/gtest.h>

#include "support/MessageScripts.h"
#include "support/ModemHarness.h"
#include "support/WriteLimitDevice.h"

namespace atsms {
namespace {

using test::Chunk;
using test::ModemHarness;

TEST(GSMModemNew, StartsWithDefaultsAndAnUntouchedCell) {
    ModemHarness h;
    EXPECT_EQ(h.modem.GetLastError(), 0xFFFFFFFFu);
    EXPECT_EQ(h.modem.GetComPortName(), "COM1");
    EXPECT_EQ(h.modem.GetComPortBaudRate(), 9600);
    EXPECT_EQ(h.modem.GetComPortDataBits(), 8);
    EXPECT_EQ(h.modem.GetComPortParity(), 0);
    EXPECT_EQ(h.modem.GetRecvSMSStatusReport(), -1);
    EXPECT_EQ(h.modem.GetRecvSMSReferenceNumber(), -1);
    EXPECT_EQ(h.modem.GetRecvSMSText(), "");
}

TEST(GSMModemNew, SettingsAreStoredForTheNextConnect) {
    ModemHarness h;
    h.modem.SetComPort("/dev/ttyUSB0", 115200, 7, 2, 1);
    EXPECT_EQ(h.modem.GetComPortName(), "/dev/ttyUSB0");
    EXPECT_EQ(h.modem.GetComPortBaudRate(), 115200);
    EXPECT_EQ(h.modem.GetComPortDataBits(), 7);
    EXPECT_EQ(h.modem.GetComPortParity(), 1);
    EXPECT_EQ(h.fake->OpenCount(), 0);
    h.fake->On("AT\r", "\r\nOK\r\n");
    ASSERT_TRUE(h.modem.Connect());
    EXPECT_EQ(h.fake->LastSettings().stopBits, 2);
    EXPECT_EQ(h.fake->LastSettings().dataBits, 7);
}

TEST(GSMModemNotConnected, RefusesCommandsAnswersAndTheBuffer) {
    ModemHarness h;
    EXPECT_FALSE(h.modem.DoATCommand("AT\r"));
    EXPECT_EQ(h.modem.GetLastError(), ERR_COMPORT_NOT_AVAILABLE);
    h.modem.SetReadTimeout(5);  // any value: nothing may be waited for
    EXPECT_EQ(h.modem.DoReadModemAnswer(), ANSWER_NONE);
    EXPECT_EQ(h.modem.GetModemReadBuffer(), "");
    EXPECT_TRUE(h.fake->Writes().empty());
    EXPECT_EQ(h.clock->Now(), 0u);
}

TEST(GSMModemNotConnected, DisconnectReportsFalseAndLeavesTheCell) {
    ModemHarness h;
    EXPECT_FALSE(h.modem.Disconnect());
    EXPECT_EQ(h.modem.GetLastError(), 0xFFFFFFFFu);
}

TEST(GSMModemConnect, SendsAtAndAcceptsOk) {
    ModemHarness h;
    h.fake->On("AT\r", "AT\r\r\nOK\r\n");
    EXPECT_TRUE(h.modem.Connect());
    EXPECT_EQ(h.fake->WrittenCommands(), std::vector<std::string>{"AT\r"});
    EXPECT_EQ(h.modem.GetModemReadBuffer(), "OK\r\n");
    EXPECT_EQ(h.modem.GetLastError(), 0xFFFFFFFFu);
    EXPECT_TRUE(h.modem.Disconnect());
}

TEST(GSMModemConnect, FailingOpenGivesCode1) {
    ModemHarness h;
    h.fake->openResult = PORT_ERR_OPEN;
    EXPECT_FALSE(h.modem.Connect("COM9", 9600, 8, 0, 0));
    EXPECT_EQ(h.modem.GetLastError(), ERR_COMPORT_NOT_AVAILABLE);
    EXPECT_EQ(h.modem.GetComPortName(), "COM9");
}

TEST(GSMModemConnect, SilentModemGivesCode2AfterTheLimitAndStaysOpen) {
    ModemHarness h;
    h.fake->Silent("AT\r");
    h.modem.SetReadTimeout(3000);
    EXPECT_FALSE(h.modem.Connect());
    EXPECT_EQ(h.modem.GetLastError(), ERR_MODEM_NOT_AVAILABLE);
    EXPECT_GT(h.clock->Now(), 3000u);
    EXPECT_LE(h.clock->Now(), 3000u + 1200u);
    EXPECT_TRUE(h.modem.Disconnect());
}

TEST(GSMModemConnect, ErrorAnswerStillGivesCode2) {
    ModemHarness h;
    h.fake->On("AT\r", "\r\nERROR\r\n");
    EXPECT_FALSE(h.modem.Connect());
    EXPECT_EQ(h.modem.GetLastError(), ERR_MODEM_NOT_AVAILABLE);
}

TEST(GSMModemExchange, WritesTheCommandUnchanged) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    EXPECT_TRUE(h.modem.DoATCommand("AT+CSQ"));
    EXPECT_EQ(h.fake->WrittenCommands(), std::vector<std::string>{"AT+CSQ"});
}

TEST(GSMModemExchange, FailingWriteGivesCode3) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    h.fake->failWrites = true;
    EXPECT_FALSE(h.modem.DoATCommand("AT\r"));
    EXPECT_EQ(h.modem.GetLastError(), ERR_COMPORT_WRITE);
}

TEST(GSMModemExchange, UnqueryableDeviceEndsInATimeOut) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    // The answer reader turns failing passes into passes without bytes, so the modem object
    // sees the time limit pass, not a read failure.
    h.fake->failQueueQuery = true;
    h.fake->DeliverAt(h.clock->Now(), "\r\nOK\r\n");
    h.modem.SetReadTimeout(1500);
    EXPECT_EQ(h.modem.DoReadModemAnswer(), ANSWER_NONE);
    EXPECT_EQ(h.modem.GetLastError(), ERR_COMPORT_TIMEOUT);
}

struct AnswerCodeCase {
    const char* name;
    std::string reply;
    _ModemAnswerEnum answer;
    std::uint32_t code;  // 0xFFFFFFFF: the cell is left as it was
};

void PrintTo(const AnswerCodeCase& c, std::ostream* os) {
    *os << c.name;
}

class AnswerCodes : public ::testing::TestWithParam<AnswerCodeCase> {};

TEST_P(AnswerCodes, LeaveTheirErrorCode) {
    const AnswerCodeCase& c = GetParam();
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    h.fake->On("AT+X\r", c.reply);
    ASSERT_TRUE(h.modem.DoATCommand("AT+X\r"));
    EXPECT_EQ(h.modem.DoReadModemAnswer(), c.answer);
    EXPECT_EQ(h.modem.GetLastError(), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnswerCodes,
    ::testing::Values(
        AnswerCodeCase{"CmeWithNumber", "\r\n+CME ERROR: 10\r\n", ANSWER_CME_ERROR, 1010},
        AnswerCodeCase{"CmsWithNumber", "\r\n+CMS ERROR: 500\r\n", ANSWER_CMS_ERROR, 2500},
        AnswerCodeCase{"CmsNumber321", "\r\n+CMS ERROR: 321\r\n", ANSWER_CMS_ERROR, 2321},
        AnswerCodeCase{"CmeBeforeItsNumber", "\r\n+CME ERROR:", ANSWER_CME_ERROR, 1100},
        AnswerCodeCase{"CmsBeforeItsNumber", "\r\n+CMS ERROR: 3", ANSWER_CMS_ERROR, 2500},
        AnswerCodeCase{"CmeWithoutDigits", "\r\n+CME ERROR: SIM busy\r\n", ANSWER_CME_ERROR, 1000},
        AnswerCodeCase{"CmeNumberOf1000", "\r\n+CME ERROR: 1000\r\n", ANSWER_CME_ERROR, 2000},
        AnswerCodeCase{"Puk", "\r\n+CPIN: SIM PUK\r\n\r\nOK\r\n", ANSWER_CPIN_SIM_PUK,
                       ERR_ENTER_PUK},
        AnswerCodeCase{"Pin2", "\r\n+CPIN: SIM PIN2\r\n\r\nOK\r\n", ANSWER_CPIN_SIM_PIN2,
                       ERR_ENTER_PIN2},
        AnswerCodeCase{"Puk2", "\r\n+CPIN: SIM PUK2\r\n\r\nOK\r\n", ANSWER_CPIN_SIM_PUK2,
                       ERR_ENTER_PUK2},
        AnswerCodeCase{"PinStoresNothing", "\r\n+CPIN: SIM PIN\r\n\r\nOK\r\n", ANSWER_CPIN_SIM_PIN,
                       0xFFFFFFFFu},
        AnswerCodeCase{"Error", "\r\nERROR\r\n", ANSWER_ERROR, ERR_MODEM_ANSWER_ERROR},
        AnswerCodeCase{"Ok", "\r\nOK\r\n", ANSWER_OK, 0xFFFFFFFFu}),
    [](const ::testing::TestParamInfo<AnswerCodeCase>& tested) { return tested.param.name; });

TEST(GSMModemExchange, TimeOutGivesCode13AndAnEmptyBuffer) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    h.modem.SetReadTimeout(2000);
    h.fake->Silent("AT+CGMI\r");
    ASSERT_TRUE(h.modem.DoATCommand("AT+CGMI\r"));
    EXPECT_EQ(h.modem.DoReadModemAnswer(), ANSWER_NONE);
    EXPECT_EQ(h.modem.GetLastError(), ERR_COMPORT_TIMEOUT);
    EXPECT_EQ(h.modem.GetModemReadBuffer(), "");
}

TEST(GSMModemExchange, SuccessNeverClearsTheCell) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    h.fake->On("AT+X\r", "\r\nERROR\r\n").On("AT\r", "\r\nOK\r\n");
    h.modem.DoATCommand("AT+X\r");
    h.modem.DoReadModemAnswer();
    h.modem.DoATCommand("AT\r");
    EXPECT_EQ(h.modem.DoReadModemAnswer(), ANSWER_OK);
    EXPECT_EQ(h.modem.GetLastError(), ERR_MODEM_ANSWER_ERROR);
}

TEST(GSMModemExchange, PeerThatNeverFormsAPatternEndsAtTheLimit) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    h.modem.SetReadTimeout(4000);
    for (std::uint64_t t = 0; t < 20000; t += 300) {
        h.fake->DeliverAt(h.clock->Now() + t, "garbage ");
    }
    EXPECT_EQ(h.modem.DoReadModemAnswer(), ANSWER_NONE);
    EXPECT_EQ(h.modem.GetLastError(), ERR_COMPORT_TIMEOUT);
    EXPECT_LE(h.Elapsed(), 4000u + 1200u);
}

TEST(GSMModemExchange, ErrorLineCutInTwoGivesItsNumber) {
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        std::uint32_t error;
    };
    const Case cases[] = {
        {"before the number", {{0, "\r\n+CMS ERROR:"}, {1500, " 38\r\n"}}, 2038},
        {"inside the number", {{0, "\r\n+CME ERROR: 1"}, {1500, "0\r\n"}}, 1010},
        {"before the line feed", {{0, "\r\n+CME ERROR: 16\r"}, {1500, "\n"}}, 1016},
        {"line end never comes", {{0, "\r\n+CME ERROR: 16"}}, 1100},
        {"numeric results (ATV0): the line ends in \\r alone", {{0, "+CMS ERROR: 38\r"}}, 2038},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        h.fake->OnChunks("AT+CPIN=1234\r", c.chunks);
        ASSERT_TRUE(h.modem.DoATCommand("AT+CPIN=1234\r"));
        h.modem.DoReadModemAnswer();
        EXPECT_EQ(h.modem.GetLastError(), c.error);
    }
}

TEST(GSMModemExchange, InputLeftFromAnEarlierExchangeIsNoAnswer) {
    struct Case {
        const char* name;
        std::string leftover;
        std::vector<std::string> unsolicited;
    };
    const Case cases[] = {
        {"a late final result", "\r\nOK\r\n", {}},
        {"a late error", "\r\n+CMS ERROR: 500\r\n", {}},
        {"a new message among it", "\r\nOK\r\n\r\n+CMTI: \"SM\",3\r\n", {"+CMTI: \"SM\",3"}},
        {"a status report with its PDU", "\r\n+CDS: 2\r\n0006\r\n", {"+CDS: 2\r\n0006"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness h;
        ASSERT_TRUE(h.Connect());
        h.modem.SetReadTimeout(2000);
        // The answer to the first command comes after its read limit.
        h.fake->OnChunks("AT+CGMI\r", {{8000, c.leftover}});
        ASSERT_TRUE(h.modem.DoATCommand("AT+CGMI\r"));
        ASSERT_EQ(h.modem.DoReadModemAnswer(), ANSWER_NONE);
        h.clock->Advance(10000);

        h.fake->Echo("AT+CGMM\r", "ERROR\r\n");
        ASSERT_TRUE(h.modem.DoATCommand("AT+CGMM\r"));
        EXPECT_EQ(h.modem.DoReadModemAnswer(), ANSWER_ERROR);
        EXPECT_EQ(h.modem.GetModemReadBuffer(), "ERROR\r\n");
        EXPECT_EQ(h.modem.TakeUnsolicitedLines(), c.unsolicited);
        EXPECT_TRUE(h.modem.TakeUnsolicitedLines().empty());
    }
}

TEST(GSMModemMove, MovedFromObjectFailsInAnOrderlyWay) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    CGSMModem moved(std::move(h.modem));
    EXPECT_EQ(h.modem.GetComPortName(), "");
    EXPECT_EQ(h.modem.GetComPortBaudRate(), -1);
    EXPECT_EQ(h.modem.GetLastError(), 0xFFFFFFFFu);
    EXPECT_FALSE(h.modem.DoATCommand("AT\r"));
    EXPECT_FALSE(h.modem.Connect());
    EXPECT_TRUE(h.modem.Disconnect());
    EXPECT_EQ(moved.GetComPortName(), "COM1");
    EXPECT_TRUE(moved.Disconnect());
}

// Reads kDeliver so that the fields of the last message, those the exported class declares
// and those behind its pointer, hold values a moved-from object must not keep.
void ReadOneMessage(ModemHarness& h) {
    using namespace test;
    h.modem.SetServiceCenterAddress(kServiceCentre.c_str());
    Script(*h.fake, Preparation() + Dialogue{{"AT+CMGL=4\r", ListingAnswer({{1, kDeliver}})},
                                             {"AT+CMGR=1\r", ReadAnswer(kDeliver)},
                                             {"AT+CMGD=1\r", "OK\r\n"}});
    ASSERT_EQ(h.modem.DoReadSMS(), 0);
    ASSERT_EQ(h.modem.GetRecvSMSTextUTF8(), "hello");
}

void ExpectTheMessageRead(const CGSMModem& m) {
    EXPECT_EQ(m.GetRecvSMSText(), "hello");
    EXPECT_EQ(m.GetRecvSMSSenderPhoneNumber(), "+4912345678");
    EXPECT_EQ(m.GetRecvSMSTextUTF8(), "hello");
    EXPECT_EQ(m.GetRecvSMSSenderUTF8(), "+4912345678");
    EXPECT_EQ(m.GetRecvSMSDataCodingScheme(), 0);
}

void ExpectNoExtras(const CGSMModem& m) {
    EXPECT_EQ(m.GetRecvSMSTextUTF8(), "");
    EXPECT_EQ(m.GetRecvSMSSenderUTF8(), "");
    EXPECT_EQ(m.GetRecvSMSUserData(), "");
    EXPECT_EQ(m.GetRecvSMSDataCodingScheme(), -1);
    EXPECT_EQ(m.GetRecvSMSMessageClass(), -1);
    EXPECT_EQ(m.GetRecvSMSConcatReference(), -1);
    EXPECT_EQ(m.GetRecvSMSConcatPart(), -1);
    EXPECT_EQ(m.GetRecvSMSConcatTotal(), -1);
}

TEST(GSMModemMove, TheMessageReadGoesWithTheMoveBothWays) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    ReadOneMessage(h);

    CGSMModem constructed(std::move(h.modem));
    ExpectTheMessageRead(constructed);
    ExpectNoExtras(h.modem);

    CGSMModem assigned(nullptr, std::make_shared<test::VirtualClock>());
    assigned = std::move(constructed);
    ExpectTheMessageRead(assigned);
    ExpectNoExtras(constructed);
    EXPECT_TRUE(assigned.Disconnect());
}

TEST(GSMModemMove, AMovedFromObjectCanBeGivenAWholeObjectAgain) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    ReadOneMessage(h);
    CGSMModem other(std::move(h.modem));
    static_cast<CGSMModem&>(h.modem) = std::move(other);
    ExpectTheMessageRead(h.modem);
    h.fake->On("AT\r", "\r\nOK\r\n");
    EXPECT_TRUE(h.modem.DoATCommand("AT\r"));
    EXPECT_EQ(h.modem.DoReadModemAnswer(), ANSWER_OK);
}

TEST(GSMModemReconnect, ConnectWhileOpenReopensWithTheNewSettings) {
    ModemHarness h;
    ASSERT_TRUE(h.Connect());
    h.fake->On("AT\r", "\r\nOK\r\n");
    EXPECT_TRUE(h.modem.Connect("COM2", 19200, 8, 0, 0));
    EXPECT_EQ(h.fake->LastSettings().baudRate, 19200);
    EXPECT_EQ(h.fake->OpenCount(), 2);
}

TEST(GSMModemPacing, FixedByDefaultAndOnlyTheTwoPacings) {
    ModemHarness h;
    EXPECT_EQ(h.modem.GetPacing(), PACING_FIXED);
    EXPECT_EQ(h.modem.GetNetworkTimeout(), 60000u);
    h.modem.SetPacing(PACING_ANSWER);
    EXPECT_EQ(h.modem.GetPacing(), PACING_ANSWER);
    h.modem.SetPacing(7);
    EXPECT_EQ(h.modem.GetPacing(), PACING_ANSWER);
    h.modem.SetNetworkTimeout(90000);

    CGSMModem moved(std::move(h.modem));
    EXPECT_EQ(moved.GetPacing(), PACING_ANSWER);
    EXPECT_EQ(moved.GetNetworkTimeout(), 90000u);
    EXPECT_EQ(h.modem.GetPacing(), PACING_FIXED);
    EXPECT_EQ(h.modem.GetNetworkTimeout(), 60000u);
    h.modem.SetPacing(PACING_ANSWER);
    h.modem.SetNetworkTimeout(1);
}

TEST(GSMModemPacing, AnswerPacingReadsAtOnceWithoutPauses) {
    ModemHarness h;
    h.modem.SetPacing(PACING_ANSWER);
    ASSERT_TRUE(h.Connect());
    h.fake->OnChunks("AT+CGMI\r", {{0, "AT+CGMI\r"}, {15, "\r\nSIEMENS\r\n\r\nOK\r\n"}});
    EXPECT_EQ(h.modem.GetModemManufacturer(), "SIEMENS");
    EXPECT_EQ(h.Elapsed(), 15u);
    EXPECT_TRUE(h.clock->Sleeps().empty());
}

TEST(GSMModemPacing, BusySimIsAskedAgainWithinTheReadLimit) {
    struct Case {
        const char* name;
        std::string command;
        std::string ready;
        int busyAnswers;
        _ModemAnswerEnum answer;
        std::vector<std::uint32_t> sleeps;
    };
    const Case cases[] = {
        {"ready after two", "AT+CMGF=0\r", "OK\r\n", 2, ANSWER_OK, {100, 200}},
        {"the SIM state, ready after one",
         "AT+CPIN?\r",
         "+CPIN: READY\r\n\r\nOK\r\n",
         1,
         ANSWER_CPIN_READY,
         {100}},
        {"busy throughout",
         "AT+CMGF=0\r",
         "OK\r\n",
         40,
         ANSWER_CME_ERROR,
         {100, 200, 400, 800, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness h;
        h.modem.SetPacing(PACING_ANSWER);
        ASSERT_TRUE(h.Connect());
        for (int i = 0; i < c.busyAnswers; ++i) {
            h.fake->Echo(c.command, "+CME ERROR: 14\r\n", 5);
        }
        h.fake->Echo(c.command, c.ready, 5);
        ASSERT_TRUE(h.modem.DoATCommand(c.command.c_str()));
        EXPECT_EQ(h.modem.DoReadModemAnswer(), c.answer);
        // No success clears the cell.
        EXPECT_EQ(h.modem.GetLastError(), ERR_CME_BASE + 14);
        EXPECT_EQ(h.clock->Sleeps(), c.sleeps);
        EXPECT_LT(h.Elapsed(), 10000u);
    }
}

TEST(GSMModemPacing, BusySimIsNotAskedAgainForACodeOrUnderFixedPacing) {
    struct Case {
        const char* command;
        int pacing;
    };
    const Case cases[] = {
        {"AT+CPIN=1234\r", PACING_ANSWER},
        {"at+cpin=1234\r", PACING_ANSWER},
        {"AT+CPIN2=1234\r", PACING_ANSWER},
        {"AT+CPIN=12345678,1234\r", PACING_ANSWER},
        {"AT+CLCK=\"SC\",0,\"1234\"\r", PACING_ANSWER},
        {"AT+CPWD=\"SC\",\"1234\",\"4321\"\r", PACING_ANSWER},
        {"AT+CMGF=0\r", PACING_FIXED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ModemHarness h;
        h.modem.SetPacing(c.pacing);
        ASSERT_TRUE(h.Connect());
        h.fake->Echo(c.command, "+CME ERROR: 14\r\n");
        h.fake->Echo(c.command, "OK\r\n");
        ASSERT_TRUE(h.modem.DoATCommand(c.command));
        EXPECT_EQ(h.modem.DoReadModemAnswer(), ANSWER_CME_ERROR);
        EXPECT_EQ(h.fake->WrittenCommands(), std::vector<std::string>{c.command});
    }
}

TEST(GSMModemPacing, OperatorSelectionWaitsForTheNetworkLimit) {
    struct Case {
        const char* name;
        int pacing;
        std::uint32_t selectedAfterMs;
        bool written;  // the caller's centre written at the end
    };
    const Case cases[] = {
        {"answer pacing, within the network limit", PACING_ANSWER, 45000, true},
        {"answer pacing, beyond it", PACING_ANSWER, 75000, false},
        {"fixed pacing keeps the read limit", PACING_FIXED, 45000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModemHarness h;
        h.modem.SetPacing(c.pacing);
        ASSERT_TRUE(h.Connect());
        h.fake->Echo("AT+CSCA?\r", "+CSCA: \"+4917\",145\r\n\r\nOK\r\n");
        h.fake->Echo("AT+COPS=0,2\r", "OK\r\n", c.selectedAfterMs);
        h.fake->Echo("AT+COPS?\r", "+COPS: 0,2,\"26201\"\r\n\r\nOK\r\n");
        h.fake->Echo("AT+CSCA=+4917\r", "OK\r\n");
        h.modem.DoEnterServiceCenterAddress("+4917");
        const std::vector<std::string> written = h.fake->WrittenCommands();
        EXPECT_EQ(!written.empty() && written.back() == "AT+CSCA=+4917\r" &&
                      written[written.size() - 2] == "AT+COPS?\r",
                  c.written);
    }
}

// A device that is gone gives code 1 at once, not a time-out after the full limit; a
// write that does not go out within the read limit gives the write error.
TEST(GSMModemPortTrouble, HangUpsAndStuckWritesGiveTheirCodesPromptly) {
    enum class Trouble { WaitHangsUp, WriteHangsUp, WriteTimesOut };
    const struct {
        const char* name;
        Trouble trouble;
        std::uint32_t code;
        std::uint64_t elapsedMs;
    } cases[] = {
        {"wait hangs up", Trouble::WaitHangsUp, ERR_COMPORT_NOT_AVAILABLE, 200},
        {"write hangs up", Trouble::WriteHangsUp, ERR_COMPORT_NOT_AVAILABLE, 0},
        {"write times out", Trouble::WriteTimesOut, ERR_COMPORT_WRITE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto clock = std::make_shared<test::VirtualClock>();
        const auto fake = std::make_shared<test::FakeModem>(clock);
        const auto device = std::make_shared<test::WriteLimitDevice>(fake);
        CGSMModem modem(device, clock);
        modem.SetReadTimeout(3000);
        fake->On("AT\r", "AT\r\r\nOK\r\n");
        ASSERT_TRUE(modem.Connect());
        const std::uint64_t start = clock->Now();
        bool written = true;
        switch (c.trouble) {
            case Trouble::WaitHangsUp:
                fake->forcedWait = WaitResult::HungUp;
                fake->Silent("AT+CSQ\r");
                EXPECT_TRUE(modem.DoATCommand("AT+CSQ\r"));
                EXPECT_EQ(modem.DoReadModemAnswer(), ANSWER_NONE);
                break;
            case Trouble::WriteHangsUp:
                device->writeResult = WriteResult::HungUp;
                written = modem.DoATCommand("AT+CSQ\r");
                break;
            case Trouble::WriteTimesOut:
                device->writeResult = WriteResult::TimedOut;
                written = modem.DoATCommand("AT+CSQ\r");
                break;
        }
        EXPECT_EQ(written, c.trouble == Trouble::WaitHangsUp);
        EXPECT_EQ(modem.GetLastError(), c.code);
        EXPECT_EQ(clock->Now() - start, c.elapsedMs);
        EXPECT_EQ(device->Limits().back(), 3000u);
    }
}

TEST(GSMModemPortTrouble, ConnectOnALineThatHangsUpGivesCode1UnderEitherPacing) {
    const struct {
        int pacing;
        std::uint64_t elapsedMs;
    } cases[] = {{PACING_FIXED, 200}, {PACING_ANSWER, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pacing);
        ModemHarness h;
        h.modem.SetPacing(c.pacing);
        h.fake->forcedWait = WaitResult::HungUp;
        h.fake->Silent("AT\r");
        EXPECT_FALSE(h.modem.Connect());
        EXPECT_EQ(h.modem.GetLastError(), ERR_COMPORT_NOT_AVAILABLE);
        EXPECT_EQ(h.clock->Now(), c.elapsedMs);
    }
}

}  // namespace
}  // namespace atsms
