// A serial device that shows the AT dialogue passing through it (for --verbose), with
// every SIM code masked. The library writes no log; the tool hands it this device instead.
#ifndef ATSMS_CLI_LOGGING_DEVICE_H
#define ATSMS_CLI_LOGGING_DEVICE_H

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <atsms/Platform.h>

#include "cli/SecretMasker.h"

namespace atsms::cli {

class LoggingDevice final : public ISerialDevice {
public:
    // sink receives one finished line (with its "\n") per event; elapsedSeconds stamps it.
    LoggingDevice(std::shared_ptr<ISerialDevice> inner, std::vector<std::string> secrets,
                  std::function<void(const std::string&)> sink,
                  std::function<double()> elapsedSeconds);

    PortError Open(const SerialSettings& settings) override;
    bool IsOpen() const override;
    bool Close() override;
    bool Write(const std::uint8_t* data, std::size_t count) override;
    WriteResult WriteWithin(const std::uint8_t* data, std::size_t count,
                            std::uint32_t timeoutMs) override;
    WaitResult WaitForData(std::uint32_t timeoutMs) override;
    long QueuedBytes() override;
    long ReadQueued(std::uint8_t* buffer, std::size_t max) override;

private:
    void Log(const char* direction, const std::string& text);

    std::shared_ptr<ISerialDevice> m_inner;
    SecretMasker m_sent;
    SecretMasker m_received;
    std::function<void(const std::string&)> m_sink;
    std::function<double()> m_elapsed;
};

// The device for --verbose: the system's serial device, logged to stderr.
std::shared_ptr<ISerialDevice> MakeVerboseDevice(std::vector<std::string> secrets);

}  // namespace atsms::cli

#endif
