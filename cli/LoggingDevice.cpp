#include "cli/LoggingDevice.h"

#include <atsms/GSMModem.h>

#include <chrono>
#include <cstdio>

#include "text/Escape.h"

namespace atsms::cli {

namespace {

// The dialogue in the log: control bytes escaped (Ctrl-Z is \x1A), the other bytes as
// Windows-1252 characters in UTF-8.
std::string RenderDialogue(std::string_view bytes) {
    return EscapeForLog(bytes, HighBytes::kAsWindows1252);
}

}  // namespace

LoggingDevice::LoggingDevice(std::shared_ptr<ISerialDevice> inner, std::vector<std::string> secrets,
                             std::function<void(const std::string&)> sink,
                             std::function<double()> elapsedSeconds)
    : m_inner(std::move(inner)),
      m_sent(secrets),
      m_received(secrets),
      m_sink(std::move(sink)),
      m_elapsed(std::move(elapsedSeconds)) {}

void LoggingDevice::Log(const char* direction, const std::string& text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%8.3f ", m_elapsed ? m_elapsed() : 0.0);
    m_sink(std::string(stamp) + direction + (text.empty() ? "" : " ") + text + "\n");
}

PortError LoggingDevice::Open(const SerialSettings& s) {
    const PortError result = m_inner->Open(s);
    static const char* const kParity = "NOEMS";
    static const char* const kStop[] = {"1", "1.5", "2"};
    char line[160];
    std::snprintf(line, sizeof line, "%s %d %d%c%s%s", s.portName.c_str(), s.baudRate, s.dataBits,
                  (s.parity >= 0 && s.parity <= 4) ? kParity[s.parity] : '?',
                  (s.stopBits >= 0 && s.stopBits <= 2) ? kStop[s.stopBits] : "?",
                  result == PORT_ERR_NONE ? "" : " failed");
    Log("open", line);
    return result;
}

bool LoggingDevice::IsOpen() const {
    return m_inner->IsOpen();
}

bool LoggingDevice::Close() {
    const bool closed = m_inner->Close();
    if (closed) {
        Log("close", "");
    }
    return closed;
}

bool LoggingDevice::Write(const std::uint8_t* data, std::size_t count) {
    return WriteWithin(data, count, kNoTimeLimit) == WriteResult::Written;
}

WriteResult LoggingDevice::WriteWithin(const std::uint8_t* data, std::size_t count,
                                       std::uint32_t timeoutMs) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), count);
    Log("->", RenderDialogue(m_sent.Feed(bytes)));
    return m_inner->WriteWithin(data, count, timeoutMs);
}

WaitResult LoggingDevice::WaitForData(std::uint32_t timeoutMs) {
    return m_inner->WaitForData(timeoutMs);
}

long LoggingDevice::QueuedBytes() {
    return m_inner->QueuedBytes();
}

long LoggingDevice::ReadQueued(std::uint8_t* buffer, std::size_t max) {
    const long n = m_inner->ReadQueued(buffer, max);
    if (n > 0) {
        const std::string_view bytes(reinterpret_cast<const char*>(buffer),
                                     static_cast<std::size_t>(n));
        Log("<-", RenderDialogue(m_received.Feed(bytes)));
    }
    return n;
}

std::shared_ptr<ISerialDevice> MakeVerboseDevice(std::vector<std::string> secrets) {
    const auto start = std::chrono::steady_clock::now();
    return std::make_shared<LoggingDevice>(
        CGSMModem::MakeSystemSerialDevice(), std::move(secrets),
        [](const std::string& line) {
            std::fputs(line.c_str(), stderr);
            std::fflush(stderr);
        },
        [start] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        });
}

}  // namespace atsms::cli
