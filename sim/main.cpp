// atsms-sim: a GSM modem on a pseudo-terminal, for demos and tests without hardware.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atsms/Version.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "sim/AtInterpreter.h"
#include "sim/Clock.h"
#include "sim/Control.h"
#include "sim/Faults.h"
#include "sim/Options.h"
#include "sim/Overrides.h"
#include "sim/Preload.h"
#include "sim/Pty.h"
#include "sim/Server.h"
#include "sim/Storage.h"
#include "sim/Transcript.h"

namespace {

// The write end of the self-pipe that turns a signal into a readable descriptor.
int g_stopWriteFd = -1;

void OnStopSignal(int) {
    if (g_stopWriteFd >= 0) {
        char byte = 1;
        ssize_t ignored = write(g_stopWriteFd, &byte, 1);
        (void)ignored;
    }
}

bool InstallSignals(int& stopReadFd) {
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    for (int fd : fds) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    stopReadFd = fds[0];
    g_stopWriteFd = fds[1];
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(sig, &sa, nullptr);
    }
    signal(SIGPIPE, SIG_IGN);
    return true;
}

int Fail(const std::string& message) {
    std::cerr << "atsms-sim: " << message << "\n";
    return 1;
}

bool Preload(const atsms::sim::SimOptions& options, atsms::sim::AtInterpreter& modem,
             std::string& error) {
    using namespace atsms::sim;
    for (const std::string& path : options.preloadPdu) {
        std::ifstream in(path);
        std::vector<PduMessage> messages;
        if (!in || !ReadPduFile(in, messages, error)) {
            error = path + ": " + (error.empty() ? "cannot read" : error);
            return false;
        }
        for (const PduMessage& m : messages) {
            modem.Incoming(m.pdu, m.stat, m.memory);
        }
    }
    for (const std::string& path : options.preloadText) {
        std::ifstream in(path);
        std::vector<TextMessage> messages;
        if (!in || !ReadTextFile(in, messages, error)) {
            error = path + ": " + (error.empty() ? "cannot read" : error);
            return false;
        }
        for (const TextMessage& m : messages) {
            modem.IncomingText(m.originator, m.text);
        }
    }
    for (const std::string& line : options.messages) {
        std::optional<TextMessage> m = ParseTextLine(line, error);
        if (!m) {
            error = "--sms \"" + line + "\": " + error;
            return false;
        }
        modem.IncomingText(m->originator, m->text);
    }
    for (const std::string& line : options.store) {
        std::optional<ControlCommand> command = ParseControlLine(line, error);
        if (!command || !StoresMessage(*command)) {
            error = "--store \"" + line + "\": " +
                    (command || error.empty() ? "not a line that stores a message" : error);
            return false;
        }
        StoreMessage(modem, *command);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace atsms::sim;
    SimOptions options;
    std::string error;
    switch (ParseOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        case ParseResult::Help:
            std::cout << HelpText();
            return 0;
        case ParseResult::Version:
            std::cout << "atsms-sim " ATSMS_VERSION_STRING "\n";
            return 0;
        case ParseResult::Error:
            std::cerr << "atsms-sim: " << error << "\n";
            return 2;
        case ParseResult::Run:
            break;
    }

    Overrides overrides;
    if (!options.overrides.empty()) {
        std::ifstream in(options.overrides);
        if (!in || !overrides.Load(in, error)) {
            return Fail(options.overrides + ": " + (error.empty() ? "cannot read" : error));
        }
    }
    std::unique_ptr<std::ofstream> transcriptFile;
    if (!options.transcript.empty()) {
        transcriptFile = std::make_unique<std::ofstream>(options.transcript, std::ios::app);
        if (!*transcriptFile) {
            return Fail("cannot write " + options.transcript);
        }
    }

    SystemClock clock;
    Storage storage(options.capacity);
    AtInterpreter modem(options.modem, storage, clock, &overrides);
    if (!Preload(options, modem, error)) {
        return Fail(error);
    }

    int stopFd = -1;
    if (!InstallSignals(stopFd)) {
        return Fail("cannot set up signal handling");
    }
    Pty pty;
    if (!pty.Open(error)) {
        return Fail(error);
    }
    if (!options.link.empty() && !pty.Link(options.link, error)) {
        return Fail(error);
    }
    ControlFifo control;
    if (!options.control.empty() && !control.Open(options.control, error)) {
        return Fail(error);
    }

    // The path comes first, so that a script can read one line and connect.
    std::cout << pty.SlavePath() << std::endl;

    Transcript transcript(transcriptFile.get(), clock.Now());
    transcript.Note("serving on " + pty.SlavePath(), clock.Now());
    OutputLine line(options.line);
    UnsolicitedTimer unsolicited(options.unsolicited);
    Server server(ServerParts{pty, modem, line, unsolicited,
                              options.control.empty() ? nullptr : &control, transcript, clock,
                              stopFd});
    server.Run();
    transcript.Note("stopped", clock.Now());
    control.Close();
    pty.Close();
    return 0;
}
