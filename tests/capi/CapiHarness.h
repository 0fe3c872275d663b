// A handle of the C interface over the virtual clock and the fake modem, for dialogue tests.
#ifndef ATSMS_TESTS_CAPI_HARNESS_H
#define ATSMS_TESTS_CAPI_HARNESS_H

#include <memory>

#include <gtest/gtest.h>

#include <atsms/atsms.h>

#include "capi/Handle.h"
#include "support/FakeModem.h"
#include "support/MessageScripts.h"
#include "support/VirtualClock.h"

namespace atsms::test {

struct CapiHarness {
    // Opens the handle through "AT\r" answered with OK, then forgets that exchange.
    CapiHarness() {
        fake->On("AT\r", "AT\r\r\nOK\r\n");
        handle = capi::OpenWith(fake, clock, "/dev/ttyFAKE", 115200, &openError);
        fake->ClearObservations();
        clock->ClearSleeps();
    }
    ~CapiHarness() { atsms_close(handle); }
    CapiHarness(const CapiHarness&) = delete;
    CapiHarness& operator=(const CapiHarness&) = delete;

    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakeModem> fake = std::make_shared<FakeModem>(clock);
    unsigned int openError = 0xFFFFFFFFu;
    atsms_modem* handle = nullptr;
};

// The preparation of a handle whose service centre was set (atsms_set_smsc): the GSM character
// set after PDU mode, then the centre written.
inline Dialogue CapiPreparation() {
    return WithCharacterSet(Preparation(), false);
}

}  // namespace atsms::test

#endif
