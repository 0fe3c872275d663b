// A modem object wired to the virtual clock and the fake modem, for dialogue tests.
#ifndef ATSMS_TESTS_MODEM_HARNESS_H
#define ATSMS_TESTS_MODEM_HARNESS_H

#include <memory>

#include <atsms/GSMModem.h>

#include "support/FakeModem.h"
#include "support/VirtualClock.h"

namespace atsms::test {

// Opens the protected single steps to tests.
class TestableModem : public CGSMModem {
public:
    using CGSMModem::_DoReadSMS;
    using CGSMModem::_DoSendSMS;
    using CGSMModem::CGSMModem;
    using CGSMModem::DoAT;
    using CGSMModem::DoDeleteSMS;
    using CGSMModem::DoGetSMSIndex;
    using CGSMModem::DoSetDefaultConfigurationZ;
    using CGSMModem::DoSetEcho;
    using CGSMModem::DoSetReportMobileEquipementErrors;
    using CGSMModem::TakeUnsolicitedLines;
};

struct ModemHarness {
    std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
    std::shared_ptr<FakeModem> fake = std::make_shared<FakeModem>(clock);
    TestableModem modem{fake, clock};

    // Connects through "AT\r" answered with OK, then forgets that exchange, so a test sees
    // only its own commands and time.
    bool Connect() {
        fake->On("AT\r", "AT\r\r\nOK\r\n");
        const bool ok = modem.Connect();
        fake->ClearObservations();
        clock->ClearSleeps();
        startMs = clock->Now();
        return ok;
    }
    std::uint64_t Elapsed() const { return clock->Now() - startMs; }

    std::uint64_t startMs = 0;
};

}  // namespace atsms::test

#endif
