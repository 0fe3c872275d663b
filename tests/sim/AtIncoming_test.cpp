#include "sim/AtInterpreter.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace atsms::sim::test
