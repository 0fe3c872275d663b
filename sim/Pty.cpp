#include "sim/Pty.h"

#include <fcntl.h>
#include <limits.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace atsms::sim {

bool Pty::Open(std::string& error) {
    Close();
    int master = -1;
    int slave = -1;
    char name[PATH_MAX] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        error = std::string("openpty failed: ") + std::strerror(errno);
        return false;
    }
    termios tio{};
    if (tcgetattr(slave, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(slave, TCSANOW, &tio);
    }
    // Without an open slave the master reports a hang-up; that is how a client's closing
    // of the port shows.
    close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    m_nMaster = master;
    m_strSlave = name;
    return true;
}

bool Pty::Link(const std::string& path, std::string& error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = path + " exists and is not a symbolic link";
            return false;
        }
        unlink(path.c_str());
    }
    if (symlink(m_strSlave.c_str(), path.c_str()) != 0) {
        error = "cannot link " + path + ": " + std::strerror(errno);
        return false;
    }
    m_strLink = path;
    return true;
}

void Pty::DiscardClientInput() {
    if (m_strSlave.empty()) {
        return;
    }
    int fd = open(m_strSlave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        tcflush(fd, TCIFLUSH);
        close(fd);
    }
}

void Pty::Close() {
    if (!m_strLink.empty()) {
        char target[PATH_MAX] = {};
        ssize_t n = readlink(m_strLink.c_str(), target, sizeof target - 1);
        if (n > 0 && m_strSlave == std::string(target, static_cast<std::size_t>(n))) {
            unlink(m_strLink.c_str());
        }
        m_strLink.clear();
    }
    if (m_nMaster >= 0) {
        close(m_nMaster);
        m_nMaster = -1;
    }
    m_strSlave.clear();
}

void Pty::Unplug() {
    std::string link = m_strLink;
    Close();
    m_strUnpluggedLink = link;
}

bool Pty::Plug(std::string& error) {
    if (!Open(error)) {
        return false;
    }
    std::string link;
    link.swap(m_strUnpluggedLink);
    return link.empty() || Link(link, error);
}

}  // namespace atsms::sim
