#include "programs/PortProblem.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#endif
#include <cstring>

namespace atsms::programs {

PortDiagnosis DiagnosePort(const std::string& path) {
    PortDiagnosis diagnosis;
#if defined(_WIN32)
    (void)path;
    diagnosis.problem = PortProblem::Unknown;
#else
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        diagnosis.systemError = errno;
        diagnosis.problem =
            errno == ENOENT || errno == ENOTDIR ? PortProblem::Missing : PortProblem::CannotLookUp;
        return diagnosis;
    }
    if (!S_ISCHR(info.st_mode)) {
        diagnosis.problem = PortProblem::NotADevice;
        return diagnosis;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        diagnosis.systemError = errno;
        diagnosis.problem = errno == EACCES || errno == EPERM ? PortProblem::NoPermission
                            : errno == EBUSY                  ? PortProblem::Busy
                                                              : PortProblem::CannotOpen;
        return diagnosis;
    }
    // The library takes this lock too; one that cannot be had is another program's.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        diagnosis.problem = PortProblem::Busy;
        return diagnosis;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        diagnosis.systemError = errno;
        diagnosis.problem = PortProblem::NotSerial;
    }
    ::close(fd);
#endif
    return diagnosis;
}

std::string PortProblemText(const PortDiagnosis& diagnosis, const std::string& name) {
    const std::string why = diagnosis.systemError != 0 ? std::strerror(diagnosis.systemError) : "";
    switch (diagnosis.problem) {
        case PortProblem::Missing:
            return "there is no device " + name;
        case PortProblem::CannotLookUp:
            return "cannot use " + name + ": " + why;
        case PortProblem::NotADevice:
            return name + " is no device, so no serial port";
        case PortProblem::NoPermission:
            return "no permission to use " + name;
        case PortProblem::Busy:
            return name +
                   " is held by another program (ModemManager, a terminal program or another "
                   "atsms)";
        case PortProblem::CannotOpen:
            return "cannot open " + name + ": " + why;
        case PortProblem::NotSerial:
            return name + " is no serial port (" + why + ")";
        case PortProblem::None:
        case PortProblem::Unknown:
            break;
    }
    return std::string();
}

}  // namespace atsms::programs
