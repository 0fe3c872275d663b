#include "sim/Server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

namespace atsms::sim {

namespace {

constexpr int kIdlePollMs = 1000;
constexpr int kDisconnectedPollMs = 20;  // how soon a client's opening is noticed

}  // namespace

void Server::Emit(const std::string& bytes) {
    if (m_bConnected && !bytes.empty()) {
        m.line.Push(bytes, m.clock.Now());
    }
}

int Server::PollTimeoutMs() const {
    Micros now = m.clock.Now();
    Micros next = now + std::chrono::milliseconds(kIdlePollMs);
    for (std::optional<Micros> due :
         {m.line.NextDue(), m.modem.NextEvent(), m.unsolicited.NextDue()}) {
        if (due) {
            next = std::min(next, *due);
        }
    }
    if (next <= now) {
        return 0;
    }
    // Round up, so that the wake-up does not come a fraction too early.
    return static_cast<int>((next - now).count() + 999) / 1000;
}

void Server::Run() {
    m.unsolicited.Start(m.clock.Now());
    while (!m_bQuit) {
        if (!m_bConnected && m.pty.IsOpen()) {
            // Without a client the master reports a hang-up; it clears when one opens.
            pollfd probe{m.pty.MasterFd(), POLLIN, 0};
            poll(&probe, 1, 0);
            if ((probe.revents & POLLIN) || !(probe.revents & (POLLHUP | POLLERR))) {
                m_bConnected = true;
                m.transcript.Note("client opened the port", m.clock.Now());
            }
        }
        Micros now = m.clock.Now();
        Emit(m.modem.Tick());
        for (const std::string& line : m.unsolicited.TakeDue(now)) {
            Emit(m.modem.Unsolicited(line));
        }
        m_strUnsent += m.line.TakeDue(now);
        WriteClient();

        short masterEvents = static_cast<short>(POLLIN | (m_strUnsent.empty() ? 0 : POLLOUT));
        pollfd fds[3] = {{m_bConnected ? m.pty.MasterFd() : -1, masterEvents, 0},
                         {m.stopFd, POLLIN, 0},
                         {m.control ? m.control->Fd() : -1, POLLIN, 0}};
        int timeout = PollTimeoutMs();
        if (!m_bConnected) {
            timeout = std::min(timeout, kDisconnectedPollMs);
        }
        if (poll(fds, 3, timeout) < 0 && errno != EINTR) {
            std::cerr << "atsms-sim: poll failed\n";
            return;
        }
        if (fds[1].revents & POLLIN) {
            return;
        }
        if (fds[0].revents & POLLIN) {
            ReadClient();
        }
        if (fds[0].revents & (POLLHUP | POLLERR)) {
            ClientClosed();
        }
        if (fds[2].revents & POLLIN) {
            HandleControl();
        }
    }
}

void Server::ReadClient() {
    char buffer[4096];
    while (true) {
        ssize_t n = read(m.pty.MasterFd(), buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        std::string bytes(buffer, static_cast<std::size_t>(n));
        Micros now = m.clock.Now();
        m.transcript.Received(bytes, now);
        Emit(m.modem.Receive(bytes));
    }
}

void Server::WriteClient() {
    if (!m_bConnected) {
        m_strUnsent.clear();
        return;
    }
    while (!m_strUnsent.empty()) {
        ssize_t n = write(m.pty.MasterFd(), m_strUnsent.data(), m_strUnsent.size());
        if (n <= 0) {
            if (n < 0 && errno == EIO) {
                m_strUnsent.clear();  // the client is gone
            }
            return;
        }
        m.transcript.Sent(m_strUnsent.substr(0, static_cast<std::size_t>(n)), m.clock.Now());
        m_strUnsent.erase(0, static_cast<std::size_t>(n));
    }
}

void Server::ClientClosed() {
    m_bConnected = false;
    m.line.Clear();
    m_strUnsent.clear();
    m.modem.Hangup();
    m.pty.DiscardClientInput();
    m.transcript.Note("client closed the port", m.clock.Now());
}

void Server::Unplug() {
    if (!m.pty.IsOpen()) {
        return;
    }
    if (m_bConnected) {
        m_bConnected = false;
        m.line.Clear();
        m_strUnsent.clear();
    }
    m.modem.Unplug();
    m.pty.Unplug();
    m.transcript.Note("unplugged", m.clock.Now());
}

void Server::Plug() {
    if (m.pty.IsOpen()) {
        return;
    }
    std::string error;
    if (!m.pty.Plug(error)) {
        std::cerr << "atsms-sim: plug: " << error << "\n";
        return;
    }
    m.modem.Plug();
    // The new terminal's path, as at start, for a client that does not use the link.
    std::cout << m.pty.SlavePath() << std::endl;
    m.transcript.Note("plugged in again: " + m.pty.SlavePath(), m.clock.Now());
}

std::string StoreMessage(AtInterpreter& modem, const ControlCommand& cmd) {
    switch (cmd.kind) {
        case ControlCommand::Kind::Deliver:
            return modem.IncomingText(cmd.text.originator, cmd.text.text);
        case ControlCommand::Kind::DeliverText:
            return modem.IncomingTextRequest(cmd.request);
        case ControlCommand::Kind::Pdu:
            return modem.Incoming(cmd.pdu.pdu, cmd.pdu.stat, cmd.pdu.memory);
        case ControlCommand::Kind::Report:
            return modem.IncomingStatusReport(
                cmd.reference, cmd.status,
                cmd.recipient.empty() ? modem.Config().ownNumber : cmd.recipient);
        default:
            return std::string();
    }
}

void Server::HandleControl() {
    for (const std::string& text : m.control->ReadLines()) {
        std::string error;
        std::optional<ControlCommand> cmd = ParseControlLine(text, error);
        if (!cmd) {
            if (!error.empty()) {
                std::cerr << "atsms-sim: control: " << error << "\n";
            }
            continue;
        }
        m.transcript.Note("control: " + text, m.clock.Now());
        if (StoresMessage(*cmd)) {
            Emit(StoreMessage(m.modem, *cmd));
            continue;
        }
        switch (cmd->kind) {
            case ControlCommand::Kind::Urc:
                Emit(m.modem.Unsolicited(cmd->line));
                break;
            case ControlCommand::Kind::Silent:
                m.line.SetSilent(cmd->on);
                break;
            case ControlCommand::Kind::Clear:
                m.modem.ClearStorages();
                break;
            case ControlCommand::Kind::Unplug:
                Unplug();
                break;
            case ControlCommand::Kind::Plug:
                Plug();
                break;
            case ControlCommand::Kind::Quit:
                m_bQuit = true;
                break;
            default:
                break;
        }
    }
}

}  // namespace atsms::sim
