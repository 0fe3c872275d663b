// The C interface: opening and closing a handle, its settings and its outcome.
#include <atsms/atsms.h>

#include <memory>
#include <new>
#include <utility>

#include "capi/Handle.h"

namespace atsms::capi {

atsms_modem* OpenWith(std::shared_ptr<ISerialDevice> device, std::shared_ptr<IClock> clock,
                      const char* port, int baud, unsigned int* error) {
    auto report = [error](std::uint32_t code) {
        if (error != nullptr) {
            *error = code;
        }
    };
    if (port == nullptr || *port == '\0' || baud <= 0) {
        report(ATSMS_ERR_INVALID_ARGUMENT);
        return nullptr;
    }
    try {
        auto handle = std::make_unique<atsms_modem>(std::move(device), std::move(clock));
        // Answer pacing from the first exchange on; 8 data bits, one stop bit, no parity.
        handle->modem.SetPacing(PACING_ANSWER);
        // The SIM's own service centre is kept until one is set, whatever form the modem
        // reports it in; the GSM character set where the modem takes it.
        handle->modem.SetKeepModemServiceCenter(true);
        handle->modem.SetPrepareCharacterSet(true);
        if (!handle->modem.Connect(port, baud, 8, 0, 0)) {
            const std::uint32_t code = handle->modem.GetLastError();
            report(code == ERR_NONE_YET ? ATSMS_ERR_MODEM_NOT_AVAILABLE : code);
            return nullptr;
        }
        report(ATSMS_OK);
        return handle.release();
    } catch (const std::bad_alloc&) {
        report(ATSMS_ERR_NO_MEMORY);
    } catch (...) {
        report(ATSMS_ERR_COMPORT_NOT_AVAILABLE);
    }
    return nullptr;
}

}  // namespace atsms::capi

extern "C" {

atsms_modem* atsms_open(const char* port, int baud, unsigned int* error) {
    return atsms::capi::OpenWith(nullptr, nullptr, port, baud, error);
}

void atsms_close(atsms_modem* modem) {
    if (modem == nullptr) {
        return;
    }
    try {
        modem->modem.Disconnect();
    } catch (...) {
        // The handle goes all the same.
    }
    delete modem;
}

int atsms_set_pin(atsms_modem* modem, const char* pin) {
    return atsms::capi::Guarded(modem, [pin](atsms_modem& handle) {
        handle.modem.SetPIN(pin == nullptr ? "" : pin);
        return 0;
    });
}

int atsms_set_smsc(atsms_modem* modem, const char* address) {
    return atsms::capi::Guarded(modem, [address](atsms_modem& handle) {
        const bool keep = address == nullptr || *address == '\0';
        handle.modem.SetServiceCenterAddress(keep ? "" : address);
        handle.modem.SetKeepModemServiceCenter(keep);
        return 0;
    });
}

int atsms_set_pacing(atsms_modem* modem, int pacing) {
    return atsms::capi::Guarded(modem, [pacing](atsms_modem& handle) {
        if (pacing != ATSMS_PACING_ANSWER && pacing != ATSMS_PACING_FIXED) {
            return atsms::capi::Fail(&handle, ATSMS_ERR_INVALID_ARGUMENT);
        }
        handle.modem.SetPacing(pacing);
        return 0;
    });
}

unsigned int atsms_last_error(const atsms_modem* modem) {
    return modem == nullptr ? ATSMS_ERR_INVALID_ARGUMENT : modem->error;
}

}  // extern "C"
