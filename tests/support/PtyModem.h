// A small scripted modem on a pseudo-terminal, for the few real-time tests and the
// benchmarks: the library opens the terminal's slave side as its serial port, and a thread
// of this object answers on the master side.
//
// It echoes everything it receives, answers the preparation (SIM ready, a network without a
// service centre of its own), takes a PDU after "AT+CMGS=n\r" up to Ctrl-Z and answers with
// the next reference, and, when the PDU asks for a status report, stores a report on it. The
// listing, read and delete commands serve the stored reports.
#ifndef ATSMS_TESTS_PTY_MODEM_H
#define ATSMS_TESTS_PTY_MODEM_H

#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace atsms::test {

class PtyModem {
public:
    explicit PtyModem(int firstReference = 42) : m_nextReference(firstReference) {
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, nullptr) != 0) {
            m_master = m_slave = -1;
            return;
        }
        char name[128];
        termios tio{};
        if (::ttyname_r(m_slave, name, sizeof name) != 0 || ::tcgetattr(m_slave, &tio) != 0 ||
            ::pipe(m_stop) != 0) {
            Release();
            return;
        }
        // Raw from the start, so that nothing is echoed by the terminal itself. The slave
        // stays open here as well, so the master never sees a hang-up between the library's
        // opens.
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
        m_slavePath = name;
        m_thread = std::thread([this] { Run(); });
    }

    ~PtyModem() {
        if (m_thread.joinable()) {
            const char one = 1;
            (void)!::write(m_stop[1], &one, 1);
            m_thread.join();
        }
        Release();
    }

    PtyModem(const PtyModem&) = delete;
    PtyModem& operator=(const PtyModem&) = delete;

    bool IsOpen() const { return m_master >= 0; }
    const std::string& SlavePath() const { return m_slavePath; }

    // Every command line and PDU received, in order.
    std::vector<std::string> Commands() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_commands;
    }
    std::size_t StoredCount() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stored.size();
    }

private:
    void Release() {
        for (int* fd : {&m_master, &m_slave, &m_stop[0], &m_stop[1]}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
    }

    void Run() {
        char buffer[256];
        for (;;) {
            pollfd fds[2] = {{m_master, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[1].revents != 0) {
                return;
            }
            if ((fds[0].revents & POLLIN) == 0) {
                return;
            }
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0) {
                return;
            }
            Send(std::string(buffer, static_cast<std::size_t>(n)));  // echo
            for (ssize_t i = 0; i < n; ++i) {
                Take(buffer[i]);
            }
        }
    }

    void Take(char c) {
        if (m_pduOctets >= 0) {
            if (c != '\x1A') {
                m_line += c;
                return;
            }
            const std::string pdu = m_line;
            m_line.clear();
            Record(pdu);
            Submit(pdu);
            return;
        }
        if (c != '\r') {
            m_line += c;
            return;
        }
        const std::string command = m_line;
        m_line.clear();
        Record(command + "\r");
        Answer(command);
    }

    void Record(const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands.push_back(text);
    }

    void Answer(const std::string& command) {
        static const std::map<std::string, std::string> kInformation = {
            {"AT+CPIN?", "+CPIN: READY\r\n"},
            {"AT+CSCA?", "+CSCA: \"+491710760000\",145\r\n"},
            {"AT+COPS?", "+COPS: 0,2,\"26201\"\r\n"},
        };
        int index = -1;
        if (std::sscanf(command.c_str(), "AT+CMGS=%d", &m_pduOctets) == 1) {
            Send("\r\n> ");
            return;
        }
        if (command == "AT+CMGL=4") {
            std::string listing;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const auto& [at, pdu] : m_stored) {
                    listing += "+CMGL: " + std::to_string(at) + ",0,," +
                               std::to_string(pdu.size() / 2 - 1) + "\r\n" + pdu + "\r\n";
                }
            }
            Send("\r\n" + listing + "\r\nOK\r\n");
            return;
        }
        if (std::sscanf(command.c_str(), "AT+CMGR=%d", &index) == 1) {
            std::string pdu;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const auto it = m_stored.find(index);
                if (it != m_stored.end()) {
                    pdu = it->second;
                }
            }
            if (pdu.empty()) {
                Send("\r\n+CMS ERROR: 321\r\n");
                return;
            }
            Send("\r\n+CMGR: 0,," + std::to_string(pdu.size() / 2 - 1) + "\r\n" + pdu +
                 "\r\n\r\nOK\r\n");
            return;
        }
        if (std::sscanf(command.c_str(), "AT+CMGD=%d", &index) == 1) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stored.erase(index);
        } else if (const auto it = kInformation.find(command); it != kInformation.end()) {
            Send("\r\n" + it->second + "\r\nOK\r\n");
            return;
        } else if (command.compare(0, 2, "AT") != 0) {
            Send("\r\nERROR\r\n");
            return;
        }
        Send("\r\nOK\r\n");
    }

    // Takes an SMS-SUBMIT without service centre: first octet, reference, destination.
    void Submit(const std::string& pdu) {
        const int octets = m_pduOctets;
        m_pduOctets = -1;
        if (pdu.size() < 10 || pdu.compare(0, 2, "00") != 0 ||
            static_cast<int>(pdu.size()) != 2 * (octets + 1)) {
            Send("\r\n+CMS ERROR: 304\r\n");
            return;
        }
        const int firstOctet = static_cast<int>(std::strtol(pdu.substr(2, 2).c_str(), nullptr, 16));
        const int digits = static_cast<int>(std::strtol(pdu.substr(6, 2).c_str(), nullptr, 16));
        const std::string destination =
            pdu.substr(6, 4 + static_cast<std::size_t>(digits + (digits & 1)));
        const int reference = m_nextReference++ & 0xFF;
        if ((firstOctet & 0x20) != 0) {
            char mr[3];
            std::snprintf(mr, sizeof mr, "%02X", reference);
            // Received 2025-08-13 12:45:03, delivered a minute later, status 0.
            const std::string report =
                "0006" + std::string(mr) + destination + "52803121543080" + "52803121644080" + "00";
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stored[m_nextIndex++] = report;
        }
        Send("\r\n+CMGS: " + std::to_string(reference) + "\r\n\r\nOK\r\n");
    }

    void Send(const std::string& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            done += static_cast<std::size_t>(n);
        }
    }

    int m_master = -1;
    int m_slave = -1;
    int m_stop[2] = {-1, -1};
    std::string m_slavePath;
    std::thread m_thread;

    // Used by the modem thread only.
    std::string m_line;
    int m_pduOctets = -1;  // 0 or more while a PDU is being received
    int m_nextReference;

    mutable std::mutex m_mutex;  // guards what the test thread reads
    std::vector<std::string> m_commands;
    std::map<int, std::string> m_stored;
    int m_nextIndex = 1;
};

}  // namespace atsms::test

#endif  // !_WIN32

#endif
