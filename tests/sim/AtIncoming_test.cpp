#include "sim/AtInterpreter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "SimModem.h"

namespace atsms::sim::test {
namespace {

using std::chrono::milliseconds;

TEST(SimAtIncoming, MessagesForAFullStorageWaitForRoom) {
    ModemConfig config;
    config.reportDelay = milliseconds(0);
    Modem modem(config, 1);
    modem.Say("ATE0\r");
    modem.Send(kToSelfWithReport, 19);
    EXPECT_EQ(modem.storage.Used(), 1);  // the message; its report waits
    modem.Say("AT+CMGD=1\r");
    modem.clock.Advance(milliseconds(1000));
    modem.at.Tick();
    ASSERT_EQ(modem.storage.Used(), 1);
    EXPECT_EQ(modem.Decode(1).m_nMessageType, 2);
}

TEST(SimAtIncoming, IndicatesNewMessagesWhenCnmiAsks) {
    ModemConfig config;
    config.reportDelay = milliseconds(10);
    Modem modem(config);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CNMI=2,1,0,2,0\r"), kOk);
    EXPECT_EQ(modem.Send(kToSelfWithReport, 19),
              "\r\n+CMGS: 1\r\n\r\nOK\r\n\r\n+CMTI: \"SM\",1\r\n");
    modem.clock.Advance(milliseconds(10));
    EXPECT_EQ(modem.at.Tick(), "\r\n+CDSI: \"SM\",2\r\n");
    EXPECT_EQ(modem.at.IncomingText("+4930123", "hi"), "\r\n+CMTI: \"SM\",3\r\n");
}

TEST(SimAtIncoming, StoresThePartsOfALongMessageEachIndicated) {
    Modem modem;
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CNMI=2,1,0,0,0\r"), kOk);
    TextRequest request;
    request.originator = "MyBank";
    request.text = "Привет, мир! 😀";
    request.concatenated = true;
    request.partSize = 8;
    request.parts = {1, 2};
    EXPECT_EQ(modem.at.IncomingTextRequest(request),
              "\r\n+CMTI: \"SM\",1\r\n\r\n+CMTI: \"SM\",2\r\n");
    ASSERT_EQ(modem.storage.Used(), 2);
    const CSMSPDU second = modem.Decode(2);
    EXPECT_EQ(second.m_strSMSCAddress, modem.at.ServiceCentre());
    EXPECT_EQ(second.m_strSenderUTF8, "MyBank");
    EXPECT_EQ(second.m_nConcatPart, 2);
    EXPECT_EQ(second.m_nConcatTotal, 2);
    EXPECT_EQ(modem.Decode(1).m_strTextUTF8 + second.m_strTextUTF8, request.text);
}

// Where a status report goes, by --report-storage, AT+CPMS and the ds field of AT+CNMI.
struct ReportCase {
    const char* name;
    ReportStorage storage;
    const char* setup;       // a command line run first
    const char* indication;  // "" none; "+CDS" the report itself
    int sm, me, sr;          // messages stored in each storage afterwards
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class SimAtIncomingReports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(SimAtIncomingReports, GoWhereTheModemKeepsThem) {
    const ReportCase& c = GetParam();
    ModemConfig config;
    config.reportStorage = c.storage;
    Modem modem(config);
    modem.Say("ATE0\r");
    const std::string answer = modem.Say(std::string(c.setup) + "\r");
    ASSERT_EQ(answer.substr(answer.size() - 6), kOk) << c.setup;
    const std::string out = modem.at.IncomingStatusReport(7, 0, "+4912345678");
    const std::string indication = c.indication;
    if (indication == "+CDS") {
        const std::string prefix = "\r\n+CDS: ";
        ASSERT_EQ(out.substr(0, prefix.size()), prefix) << out;
        const std::size_t lineEnd = out.find("\r\n", prefix.size());
        ASSERT_NE(lineEnd, std::string::npos);
        const std::string pdu = out.substr(lineEnd + 2, out.size() - lineEnd - 4);
        EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
        EXPECT_EQ(out.substr(prefix.size(), lineEnd - prefix.size()),
                  std::to_string(TpduLength(pdu)));
        CSMSPDU report;
        report.m_strPDU = pdu;
        report.Decode();
        EXPECT_EQ(report.m_nMessageType, 2);
        EXPECT_EQ(report.m_nMessageReference, 7);
    } else {
        EXPECT_EQ(out, indication.empty() ? "" : "\r\n" + indication + "\r\n");
    }
    EXPECT_EQ(modem.at.Memory(MEM_SM).Used(), c.sm);
    EXPECT_EQ(modem.at.Memory(MEM_ME).Used(), c.me);
    EXPECT_EQ(modem.at.Memory(MEM_SR).Used(), c.sr);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, SimAtIncomingReports,
    ::testing::Values(
        ReportCase{"WithMessages", ReportStorage::WithMessages, "AT+CNMI=2,1,0,2,0",
                   "+CDSI: \"SM\",1", 1, 0, 0},
        ReportCase{"WithMessagesInMe", ReportStorage::WithMessages,
                   "AT+CPMS=\"SM\",\"SM\",\"ME\";+CNMI=2,1,0,2,0", "+CDSI: \"ME\",1", 0, 1, 0},
        ReportCase{"WithoutIndication", ReportStorage::WithMessages, "AT", "", 1, 0, 0},
        ReportCase{"StatusReportStorage", ReportStorage::Sr, "AT+CNMI=2,1,0,2,0", "+CDSI: \"SR\",1",
                   0, 0, 1},
        ReportCase{"PhoneStorage", ReportStorage::Me, "AT+CNMI=2,1,0,2,0", "+CDSI: \"ME\",1", 0, 1,
                   0},
        ReportCase{"RoutedAlthoughStorable", ReportStorage::Sr, "AT+CNMI=2,1,0,1,0", "+CDS", 0, 0,
                   0},
        ReportCase{"Direct", ReportStorage::Direct, "AT+CNMI=2,1,0,1,0", "+CDS", 0, 0, 0},
        ReportCase{"DirectButNotRouted", ReportStorage::Direct, "AT", "", 0, 0, 0}),
    CaseName<ReportCase>);

TEST(SimAtIncoming, MessagesGoToTheReceiveStorageOrTheOneNamed) {
    Modem modem;
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CPMS=\"SM\",\"SM\",\"ME\";+CNMI=2,1,0,2,0\r"),
              "\r\n+CPMS: 0,5,0,5,0,30\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.at.IncomingText("+4930123", "hi"), "\r\n+CMTI: \"ME\",1\r\n");
    EXPECT_EQ(modem.at.Incoming(kToSelf, STAT_STO_UNSENT, MEM_SM), "\r\n+CMTI: \"SM\",1\r\n");
    const std::string report = "0006070C919421436587F8528031215430805280312154308000";
    EXPECT_EQ(modem.at.Incoming(report, STAT_REC_READ, MEM_SR), "\r\n+CDSI: \"SR\",1\r\n");
    EXPECT_EQ(modem.at.Memory(MEM_SR).Find(1)->stat, STAT_REC_READ);
    modem.at.ClearStorages();
    EXPECT_EQ(modem.at.Memory(MEM_SM).Used() + modem.at.Memory(MEM_ME).Used() +
                  modem.at.Memory(MEM_SR).Used(),
              0);
}

TEST(SimAtIncoming, DirectReportsWantAnAcknowledgementInPhase2Plus) {
    ModemConfig config;
    config.reportStorage = ReportStorage::Direct;
    Modem modem(config);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CNMI=?\r"),
              "\r\n+CNMI: (0-2),(0-3),(0,2),(0,1),(0,1)\r\n\r\nOK\r\n");  // no stored reports
    EXPECT_EQ(modem.Say("AT+CNMI=2,1,0,2,0\r"), "\r\n+CMS ERROR: 303\r\n");
    EXPECT_EQ(modem.Say("AT+CSMS=1;+CNMI=2,1,0,1,0\r"), "\r\n+CSMS: 1,1,1\r\n\r\nOK\r\n");
    EXPECT_NE(modem.at.IncomingStatusReport(1, 0, "+4912345678"), "");
    EXPECT_NE(modem.at.IncomingStatusReport(2, 0, "+4912345678"), "");
    EXPECT_EQ(modem.Say("AT+CNMA\r"), kOk);
    EXPECT_EQ(modem.Say("AT+CNMA\r"), kOk);
    EXPECT_EQ(modem.Say("AT+CNMA\r"), "\r\n+CMS ERROR: 340\r\n");
}

TEST(SimAtIncoming, ModeZeroKeepsIndicationsUntilAnotherModeHandsThemOver) {
    ModemConfig config;
    config.reportStorage = ReportStorage::Direct;
    Modem modem(config, 30);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CNMI=0,1,0,1,0\r"), kOk);
    EXPECT_EQ(modem.at.IncomingText("+4930123", "one"), "");
    EXPECT_EQ(modem.at.IncomingStatusReport(5, 0, "+4912345678"), "");
    const std::string flushed = modem.Say("AT+CNMI=2,1,0,1,0\r");
    const std::string first = std::string(kOk) + "\r\n+CMTI: \"SM\",1\r\n";
    ASSERT_EQ(flushed.substr(0, first.size()), first);
    EXPECT_EQ(flushed.substr(first.size(), 9), "\r\n+CDS: 2") << flushed;
    EXPECT_EQ(modem.at.IncomingText("+4930123", "two"), "\r\n+CMTI: \"SM\",2\r\n");

    // bfr 1 drops what was kept; the buffer holds the newest sixteen.
    EXPECT_EQ(modem.Say("AT+CNMI=0\r"), kOk);
    modem.at.IncomingText("+4930123", "dropped");
    EXPECT_EQ(modem.Say("AT+CNMI=2,,,,1\r"), kOk);
    EXPECT_EQ(modem.Say("AT+CNMI=0,,,,0\r"), kOk);
    for (int i = 0; i < 20; ++i) {
        modem.at.IncomingText("+4930123", "many");
    }
    std::string expected = kOk;
    for (int index = 8; index <= 23; ++index) {
        expected += "\r\n+CMTI: \"SM\"," + std::to_string(index) + "\r\n";
    }
    EXPECT_EQ(modem.Say("AT+CNMI=1\r"), expected);
}

TEST(SimAtIncoming, AFaultPutsIndicationsInsideTheNextAnswer) {
    ModemConfig config;
    config.indicationsInsideAnswers = true;
    Modem modem(config);
    modem.Say("ATE0\r");
    EXPECT_EQ(modem.Say("AT+CNMI=2,1,0,2,0\r"), kOk);
    EXPECT_EQ(modem.at.IncomingText("+4930123", "hi"), "");
    EXPECT_EQ(modem.Say("AT+CSQ\r"), "\r\n+CSQ: 20,99\r\n\r\n+CMTI: \"SM\",1\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT\r"), kOk);
    // After a send the loopback's indication comes inside the answer to the next command.
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMGS: 1\r\n\r\nOK\r\n");
    EXPECT_EQ(modem.Say("AT+FOO\r"), "\r\n+CMTI: \"SM\",2\r\n\r\nERROR\r\n");
    modem.at.IncomingText("+4930123", "again");
    EXPECT_EQ(modem.Send(kToSelf, 19), "\r\n+CMGS: 2\r\n\r\n+CMTI: \"SM\",3\r\n\r\nOK\r\n");
}

}  // namespace
}  // namespace atsms::sim::test
