// The storages: the names the modem offers, the one chosen with its used and total slots,
// and names refused before anything is written; on the virtual clock and the fake modem.
#include <string>

#include <gtest/gtest.h>

#include <atsms/GSMModem.h>

#include "support/MessageScripts.h"
#include "support/ModemHarness.h"

namespace {

using atsms::test::Commands;
using atsms::test::Dialogue;
using atsms::test::kServiceCentre;
using atsms::test::ModemHarness;
using atsms::test::Preparation;
using atsms::test::Script;

class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(h.Connect());
        h.modem.SetServiceCenterAddress(kServiceCentre.c_str());
        h.modem.SetPacing(atsms::PACING_ANSWER);
    }
    ModemHarness h;
};

TEST_F(StorageTest, OfferedStoragesFromTheFirstList) {
    const struct {
        const char* answer;
        const char* names;
    } cases[] = {
        {"+CPMS: (\"SM\",\"ME\",\"SR\"),(\"SM\",\"ME\"),(\"SM\")\r\n\r\nOK\r\n", "SM,ME,SR"},
        {"+CPMS: (\"ME\",\"MT\",\"SM\",\"SR\"),(\"ME\")\r\n\r\nOK\r\n", "ME,MT,SM,SR"},
        {"+CPMS: \"SM\",\"ME\"\r\n\r\nOK\r\n", "SM,ME"},
        {"+CPMS: \"ME\",\"MT\",\"SM\"\r\n\r\nOK\r\n", "ME"},  // three lists of one
        {"+CPMS: (ME\", \"SR\"), (\"ME\", \"SR\"), (\"ME\")\r\n\r\nOK\r\n", "ME,SR"},
        {"+CPMS: (\"SM\",\"SM\",\"ME\"),(\"SM\"),(\"SM\")\r\n\r\nOK\r\n", "SM,ME"},
        {"ERROR\r\n", ""},
    };
    bool prepared = false;
    for (const auto& c : cases) {
        Script(*h.fake,
               (prepared ? Dialogue{} : Preparation()) + Dialogue{{"AT+CPMS=?\r", c.answer}});
        prepared = true;
        EXPECT_EQ(h.modem.GetSMSStorages(), c.names) << c.answer;
        EXPECT_EQ(h.fake->PendingExpectations(), 0u);
    }
}

TEST_F(StorageTest, SelectionKeepsUsedAndTotalOfTheChosenStorage) {
    EXPECT_EQ(h.modem.GetSMSStorageUsed(), -1);
    EXPECT_EQ(h.modem.GetSMSStorageTotal(), -1);
    Script(*h.fake,
           Preparation() + Dialogue{
                               {"AT+CPMS=\"SR\"\r", "+CPMS: 2,10,5,20,5,20\r\n\r\nOK\r\n"},
                               {"AT+CPMS=\"ME\"\r", "+CPMS: 0,255,5,20,5,20\r\n\r\nOK\r\n"},
                           });
    ASSERT_TRUE(h.modem.DoSelectSMSStorage("SR"));
    EXPECT_EQ(h.modem.GetSMSStorageUsed(), 2);
    EXPECT_EQ(h.modem.GetSMSStorageTotal(), 10);
    ASSERT_TRUE(h.modem.DoSelectSMSStorage("ME"));
    EXPECT_EQ(h.modem.GetSMSStorageUsed(), 0);
    EXPECT_EQ(h.modem.GetSMSStorageTotal(), 255);
}

TEST_F(StorageTest, RefusedStorageKeepsTheErrorAndTheEarlierChoice) {
    Script(*h.fake, Preparation() + Dialogue{
                                        {"AT+CPMS=\"SM\"\r", "+CPMS: 1,20,1,20,1,20\r\n\r\nOK\r\n"},
                                        {"AT+CPMS=\"SR\"\r", "+CMS ERROR: 302\r\n"},
                                    });
    ASSERT_TRUE(h.modem.DoSelectSMSStorage("SM"));
    EXPECT_FALSE(h.modem.DoSelectSMSStorage("SR"));
    EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_CMS_BASE + 302);
    EXPECT_EQ(h.modem.GetSMSStorageUsed(), 1);
    EXPECT_EQ(h.modem.GetSMSStorageTotal(), 20);
}

TEST_F(StorageTest, NamesThatCouldAlterTheCommandAreRefusedUnwritten) {
    const char* names[] = {"", "S\"M", "SM\r", "SM;+CMGD=1", "S M", "ABCDEFGHI"};
    for (const char* name : names) {
        EXPECT_FALSE(h.modem.DoSelectSMSStorage(name)) << name;
        EXPECT_EQ(h.modem.GetLastError(), atsms::ERR_INVALID_ARGUMENT) << name;
    }
    EXPECT_FALSE(h.modem.DoSelectSMSStorage(nullptr));
    EXPECT_TRUE(h.fake->Writes().empty());
}

}  // namespace
