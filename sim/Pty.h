// The pseudo-terminal the simulated modem sits on. Clients open the slave side as they
// would open a serial port; the simulator reads and writes the master side.
#ifndef ATSMS_SIM_PTY_H
#define ATSMS_SIM_PTY_H

#include <string>

namespace atsms::sim {

class Pty {
public:
    Pty() = default;
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;
    ~Pty() { Close(); }

    // Opens a pair and puts the slave into raw mode, so that the client sees the bytes as
    // a serial line carries them, whatever it sets up itself.
    bool Open(std::string& error);
    // Makes path a symbolic link to the slave; an existing symbolic link is replaced.
    bool Link(const std::string& path, std::string& error);
    // Drops what the client left unread when it closed the port, as closing a real port
    // does, so that the next client does not read stale answers.
    void DiscardClientInput();
    // Removes the link (when it still points here) and closes the master.
    void Close();
    // The device goes away as an unplugged modem does: the client's port fails, and the
    // link is removed but remembered.
    void Unplug();
    // A new terminal, with the link made again to point at it.
    bool Plug(std::string& error);
    bool IsOpen() const { return m_nMaster >= 0; }

    int MasterFd() const { return m_nMaster; }
    const std::string& SlavePath() const { return m_strSlave; }

private:
    int m_nMaster = -1;
    std::string m_strSlave;
    std::string m_strLink;
    std::string m_strUnpluggedLink;  // the link to make again at Plug
};

}  // namespace atsms::sim

#endif
