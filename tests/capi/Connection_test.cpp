// The C interface's handle: opening over the fake modem, the settings, the outcome left in
// the handle, and NULL handles and arguments.
#include <atsms/atsms.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "capi/CapiHarness.h"
#include "capi/Handle.h"
#include "support/MessageScripts.h"

namespace {

using atsms::test::CapiHarness;
using atsms::test::Commands;
using atsms::test::Dialogue;
using atsms::test::FakeModem;
using atsms::test::Script;
using atsms::test::VirtualClock;

TEST(CapiOpen, ChecksThatAModemAnswersAndPacesByAnswer) {
    CapiHarness h;
    ASSERT_NE(h.handle, nullptr);
    EXPECT_EQ(h.openError, ATSMS_OK);
    EXPECT_EQ(h.handle->modem.GetPacing(), atsms::PACING_ANSWER);
    EXPECT_EQ(h.fake->LastSettings().baudRate, 115200);
    EXPECT_EQ(h.fake->LastSettings().dataBits, 8);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_OK);
}

TEST(CapiOpen, FailsWithTheReasonAndNoHandle) {
    struct Case {
        const char* name;
        bool portFails;
        bool answers;
        unsigned int error;
    };
    const Case cases[] = {
        {"the port cannot be opened", true, true, ATSMS_ERR_COMPORT_NOT_AVAILABLE},
        {"no modem answers", false, false, ATSMS_ERR_MODEM_NOT_AVAILABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<VirtualClock>();
        auto fake = std::make_shared<FakeModem>(clock);
        if (c.portFails) {
            fake->openResult = atsms::PORT_ERR_OPEN;
        }
        if (c.answers) {
            fake->On("AT\r", "AT\r\r\nOK\r\n");
        } else {
            fake->Silent("AT\r");
        }
        unsigned int error = 0;
        EXPECT_EQ(atsms::capi::OpenWith(fake, clock, "/dev/ttyFAKE", 9600, &error), nullptr);
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(fake->IsOpen());
    }
}

TEST(CapiOpen, RefusesAMissingPortOrABadSpeedBeforeOpeningAnything) {
    struct Case {
        const char* port;
        int baud;
    };
    for (const Case& c :
         {Case{nullptr, 9600}, Case{"", 9600}, Case{"/dev/x", 0}, Case{"/dev/x", -9600}}) {
        auto clock = std::make_shared<VirtualClock>();
        auto fake = std::make_shared<FakeModem>(clock);
        unsigned int error = 0;
        EXPECT_EQ(atsms::capi::OpenWith(fake, clock, c.port, c.baud, &error), nullptr);
        EXPECT_EQ(error, ATSMS_ERR_INVALID_ARGUMENT);
        EXPECT_EQ(fake->OpenCount(), 0);
    }
    // The error pointer may be left out.
    EXPECT_EQ(atsms_open(nullptr, 9600, nullptr), nullptr);
}

TEST(CapiSettings, PacingTakesTheTwoKnownValuesOnly) {
    CapiHarness h;
    ASSERT_NE(h.handle, nullptr);
    EXPECT_EQ(atsms_set_pacing(h.handle, ATSMS_PACING_FIXED), 0);
    EXPECT_EQ(h.handle->modem.GetPacing(), atsms::PACING_FIXED);
    for (int refused : {-1, 2, 99}) {
        EXPECT_EQ(atsms_set_pacing(h.handle, refused), -1);
        EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_INVALID_ARGUMENT);
        EXPECT_EQ(h.handle->modem.GetPacing(), atsms::PACING_FIXED);
    }
    // A call that succeeds leaves ATSMS_OK behind.
    EXPECT_EQ(atsms_set_pacing(h.handle, ATSMS_PACING_ANSWER), 0);
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_OK);
    EXPECT_EQ(h.handle->modem.GetPacing(), atsms::PACING_ANSWER);
}

TEST(CapiSettings, PinAndServiceCentreAreEnteredByThePreparation) {
    CapiHarness h;
    ASSERT_NE(h.handle, nullptr);
    EXPECT_EQ(atsms_set_pin(h.handle, "1234"), 0);
    EXPECT_EQ(atsms_set_smsc(h.handle, "+491710760000"), 0);
    // Nothing is written until the modem is prepared.
    EXPECT_TRUE(h.fake->Writes().empty());
    const Dialogue dialogue = {
        {"ATZ\r", "OK\r\n"},
        {"ATE1\r", "OK\r\n"},
        {"AT+CMEE=1\r", "OK\r\n"},
        {"AT+CPIN?\r", "+CPIN: SIM PIN\r\n\r\nOK\r\n"},
        {"AT+CPIN=1234\r", "OK\r\n"},
        {"AT+CMGF=0\r", "OK\r\n"},
        {"AT+CSCS=\"GSM\"\r", "OK\r\n"},
        {"AT+CSCA?\r", "+CSCA: \"+49000\",145\r\n\r\nOK\r\n"},
        {"AT+COPS=0,2\r", "OK\r\n"},
        {"AT+COPS?\r", "+COPS: 0,2,\"26201\"\r\n\r\nOK\r\n"},
        {"AT+CSCA=+491710760000\r", "OK\r\n"},
        {"AT+CMGS=18\r", "+CMS ERROR: 38\r\n"},
    };
    Script(*h.fake, dialogue);

    EXPECT_EQ(atsms_send(h.handle, "+4912345678", "hello", 0, nullptr, 0), -1);

    EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
    EXPECT_EQ(atsms_last_error(h.handle), ATSMS_ERR_CMS_BASE + 38);
}

// A handle without a service centre of its own writes no AT+CSCA at all: the SIM's centre is
// kept whatever form the modem reports it in (UCS2 hexadecimal, empty). A modem that refuses
// the GSM character set is asked which one it uses.
TEST(CapiSettings, WithoutAServiceCentreNoneIsWritten) {
    for (const char* smsc : {static_cast<const char*>(nullptr), "", "unset"}) {
        SCOPED_TRACE(smsc == nullptr ? "NULL" : smsc);
        CapiHarness h;
        ASSERT_NE(h.handle, nullptr);
        if (smsc == nullptr || *smsc == '\0') {
            EXPECT_EQ(atsms_set_smsc(h.handle, "+491710760000"), 0);
            EXPECT_EQ(atsms_set_smsc(h.handle, smsc), 0);  // back to the SIM's own
        }
        const Dialogue dialogue = {
            {"ATZ\r", "OK\r\n"},
            {"ATE1\r", "OK\r\n"},
            {"AT+CMEE=1\r", "OK\r\n"},
            {"AT+CPIN?\r", "+CPIN: READY\r\n\r\nOK\r\n"},
            {"AT+CMGF=0\r", "OK\r\n"},
            {"AT+CSCS=\"GSM\"\r", "ERROR\r\n"},
            {"AT+CSCS?\r", "+CSCS: \"UCS2\"\r\n\r\nOK\r\n"},
            {"AT+CMGL=4\r", "OK\r\n"},
        };
        Script(*h.fake, dialogue);
        atsms_message* message = nullptr;
        EXPECT_EQ(atsms_read(h.handle, &message), 0);
        EXPECT_EQ(message, nullptr);
        EXPECT_EQ(h.fake->WrittenCommands(), Commands(dialogue));
        EXPECT_EQ(h.handle->modem.GetCharacterSet(), "UCS2");
    }
}

TEST(CapiHandles, NullHandlesAreRefusedWithoutACrash) {
    int references[1] = {0};
    EXPECT_EQ(atsms_set_pin(nullptr, "1234"), -1);
    EXPECT_EQ(atsms_set_smsc(nullptr, "+49"), -1);
    EXPECT_EQ(atsms_set_pacing(nullptr, ATSMS_PACING_ANSWER), -1);
    EXPECT_EQ(atsms_send(nullptr, "+49", "hi", 0, references, 1), -1);
    EXPECT_EQ(atsms_count_parts(nullptr, "hi", 0), -1);
    EXPECT_EQ(atsms_sent_parts(nullptr), -1);
    EXPECT_EQ(atsms_last_error(nullptr), ATSMS_ERR_INVALID_ARGUMENT);
    atsms_close(nullptr);
}

}  // namespace
