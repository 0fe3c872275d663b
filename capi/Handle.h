// What the handles of the C interface hold, and the helpers that every function uses to keep
// the outcome in the handle and to keep exceptions inside the library.
#ifndef ATSMS_CAPI_HANDLE_H
#define ATSMS_CAPI_HANDLE_H

#include <atsms/GSMModem.h>
#include <atsms/atsms.h>

#include <cstdint>
#include <memory>
#include <new>

// A modem object, the outcome of the last call made with it, and what its last send sent.
struct atsms_modem {
    atsms_modem(std::shared_ptr<atsms::ISerialDevice> device, std::shared_ptr<atsms::IClock> clock)
        : modem(std::move(device), std::move(clock)) {}

    CGSMModem modem;
    std::uint32_t error = ATSMS_OK;
    // The parts that the last atsms_send sent.
    int sentParts = 0;
};

namespace atsms::capi {

// Opens a handle over the given device and clock (null: the system's own) as atsms_open does.
atsms_modem* OpenWith(std::shared_ptr<ISerialDevice> device, std::shared_ptr<IClock> clock,
                      const char* port, int baud, unsigned int* error);

// Leaves code in the handle; -1, the failure result of the interface.
inline int Fail(atsms_modem* handle, std::uint32_t code) {
    handle->error = code;
    return -1;
}

// Leaves the code the modem object reported for its last failure.
inline int FailFromModem(atsms_modem* handle) {
    const std::uint32_t code = handle->modem.GetLastError();
    return Fail(handle, code == ERR_NONE_YET ? ERR_MODEM_ANSWER_ERROR : code);
}

// Runs body(handle), which leaves its outcome itself and returns the result; a NULL handle
// gives -1, memory running short ATSMS_ERR_NO_MEMORY and -1.
template <typename Body>
int Guarded(atsms_modem* handle, Body body) noexcept {
    if (handle == nullptr) {
        return -1;
    }
    try {
        handle->error = ATSMS_OK;
        return body(*handle);
    } catch (const std::bad_alloc&) {
        return Fail(handle, ATSMS_ERR_NO_MEMORY);
    } catch (...) {
        return Fail(handle, ATSMS_ERR_MODEM_ANSWER_ERROR);
    }
}

}  // namespace atsms::capi

#endif
