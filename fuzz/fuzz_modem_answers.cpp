// Feeds arbitrary bytes to the modem object as the modem's answers: every command written
// receives the next piece of the input (pieces end at 0xFF), under each of the two pacings. Covers
// the answer reader, the error-number parsing, the listing and read-header parsing and the decoder
// behind them, the storages, the listing without deleting and the notifications.
#include <atsms/GSMModem.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

class Clock final : public atsms::IClock {
public:
    std::uint32_t GetTickCount() override { return now; }
    void Sleep(std::uint32_t ms) override { now += ms; }
    std::uint32_t now = 0xFFFF0000u;  // wraps during a run
};

class ScriptedDevice final : public atsms::ISerialDevice {
public:
    ScriptedDevice(std::shared_ptr<Clock> clock, std::vector<std::string> pieces)
        : m_clock(std::move(clock)), m_pieces(std::move(pieces)) {}
    atsms::PortError Open(const atsms::SerialSettings&) override {
        m_open = true;
        return atsms::PORT_ERR_NONE;
    }
    bool IsOpen() const override { return m_open; }
    bool Close() override {
        const bool was = m_open;
        m_open = false;
        return was;
    }
    bool Write(const std::uint8_t*, std::size_t) override {
        if (m_next < m_pieces.size()) {
            m_queue += m_pieces[m_next++];
        }
        return true;
    }
    atsms::WaitResult WaitForData(std::uint32_t timeoutMs) override {
        if (!m_queue.empty()) {
            return atsms::WaitResult::Received;
        }
        m_clock->Sleep(timeoutMs);
        return atsms::WaitResult::TimedOut;
    }
    long QueuedBytes() override { return static_cast<long>(m_queue.size()); }
    long ReadQueued(std::uint8_t* buffer, std::size_t max) override {
        const std::size_t n = max < m_queue.size() ? max : m_queue.size();
        m_queue.copy(reinterpret_cast<char*>(buffer), n);
        m_queue.erase(0, n);
        return static_cast<long>(n);
    }

private:
    std::shared_ptr<Clock> m_clock;
    std::vector<std::string> m_pieces;
    std::size_t m_next = 0;
    std::string m_queue;
    bool m_open = false;
};

// One run of the object's operations against the pieces, under the given pacing; with the
// preparation's opt-ins (the modem's own centre kept, the GSM character set) or without.
void Play(const std::vector<std::string>& pieces, int pacing, bool optIns) {
    auto clock = std::make_shared<Clock>();
    auto device = std::make_shared<ScriptedDevice>(clock, pieces);
    CGSMModem modem(device, clock);
    modem.SetPacing(pacing);
    modem.SetReadTimeout(1000);
    modem.SetNetworkTimeout(3000);
    modem.SetPIN("1234");
    modem.SetKeepModemServiceCenter(optIns);
    modem.SetPrepareCharacterSet(optIns);
    modem.Connect();
    (void)modem.GetModemManufacturer();
    (void)modem.DoSendSMS("+4912345678", "fuzz", true, 2);
    for (int i = 0; i < 3; ++i) {
        (void)modem.DoReadSMS();
    }
    (void)modem.GetSMSStorages();
    (void)modem.DoSelectSMSStorage("SR");
    const int listed = modem.DoListSMS();
    for (int i = 0; i < listed && i < 8; ++i) {
        (void)modem.SelectListedSMS(i);
    }
    (void)modem.DoReadSMSAt(1);
    (void)modem.DoEnableNotifications();
    for (int i = 0; i < 3; ++i) {
        (void)modem.DoWaitForNotification(100);
    }
    (void)CGSMModem::GetErrorMessage(modem.GetLastError());
    (void)CGSMModem::GetDeliveryStatusText(modem.GetRecvSMSStatusReport());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> pieces(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xFF) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(static_cast<char>(data[i]));
        }
    }
    Play(pieces, atsms::PACING_FIXED, false);
    Play(pieces, atsms::PACING_ANSWER, true);
    return 0;
}
