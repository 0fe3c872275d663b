#include "atsmsd/Daemon.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "atsmsd/Api.h"
#include "atsmsd/ApiJson.h"
#include "atsmsd/EventHub.h"
#include "atsmsd/Hooks.h"
#include "atsmsd/Metrics.h"
#include "atsmsd/MetricsHttp.h"
#include "atsmsd/MetricsSources.h"
#include "atsmsd/ModemWorker.h"
#if defined(ATSMS_SMSD_MQTT)
#include "atsmsd/MqttBridge.h"
#endif
#include "atsmsd/MqttFormat.h"
#include "atsmsd/ObservedStore.h"
#include "atsmsd/SqliteStore.h"
#if defined(ATSMS_SMSD_POSTGRES)
#include "atsmsd/PgListener.h"
#include "atsmsd/PgStore.h"
#endif
#include "atsmsd/Time.h"
#include "atsmsd/Token.h"
#include "atsmsd/Wakeup.h"

namespace atsms::smsd {

namespace {

constexpr const char* kUsage =
    "usage: atsmsd --config FILE [--verbose]\n"
    "The SMS gateway service: a queue of outgoing messages, an inbox, an HTTP API.\n"
    "  --config FILE  the configuration (TOML)\n"
    "  --verbose      log message texts as well\n"
    "  --help         this text\n"
    "  --version      the version\n";

// The folder of the database file ("." for a bare name).
std::string DatabaseFolder(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folder that will hold the database when it is missing (one level), and checks
// that it can be written (the lock file and SQLite's journal go there). "" or what stands in
// the way, with the folder and the cause.
std::string PrepareDatabaseFolder(const std::string& path) {
    const std::string folder = DatabaseFolder(path);
    if (mkdir(folder.c_str(), 0750) != 0 && errno != EEXIST) {
        return "the folder " + folder +
               " does not exist and cannot be made: " + std::strerror(errno);
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        return "the folder " + folder + " cannot be used: " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return folder + " is no folder";
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        return "the folder " + folder + " cannot be written: " + std::strerror(errno);
    }
    return std::string();
}

// Holds an exclusive lock on PATH.lock while it lives: a second service on the same database
// would take the first one's sends in progress for cut off ones.
class CDatabaseLock {
public:
    explicit CDatabaseLock(const std::string& path)
        : m_strPath(path + ".lock"),
          m_nFd(open(m_strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640)),
          m_nOpenError(m_nFd < 0 ? errno : 0) {}
    ~CDatabaseLock() {
        if (m_nFd >= 0) {
            close(m_nFd);
        }
    }
    CDatabaseLock(const CDatabaseLock&) = delete;
    CDatabaseLock& operator=(const CDatabaseLock&) = delete;
    // "" once the lock is held, else why not: the lock file cannot be made, or another
    // service holds it.
    std::string Take(const std::string& database) {
        if (m_nFd < 0) {
            return "the lock file " + m_strPath + " cannot be made: " + std::strerror(m_nOpenError);
        }
        if (flock(m_nFd, LOCK_EX | LOCK_NB) != 0) {
            return errno == EWOULDBLOCK
                       ? database + " is in use by another atsmsd (it holds " + m_strPath + ")"
                       : "the lock file " + m_strPath +
                             " cannot be locked: " + std::strerror(errno);
        }
        return std::string();
    }

private:
    std::string m_strPath;
    int m_nFd;
    int m_nOpenError;
};

// The machine's name, which names the service in a shared database unless the
// configuration gives another.
std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0 || name[0] == '\0') {
        return "atsmsd";
    }
    return name;
}

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// A secret in a file that every user may read is no secret: said at start, the file is used.
void WarnIfOpenToEveryone(const std::string& key, const std::string& path, CLog& log) {
    if (!path.empty() && IsOpenToEveryone(path)) {
        log.Warning(key + ": " + path +
                    " can be read or written by every user of this machine (chmod o-rw " + path +
                    ")");
    }
}

}  // namespace

std::string StateDirectory() {
    const char* systemd = std::getenv("STATE_DIRECTORY");
    if (systemd != nullptr && *systemd != '\0') {
        const std::string all(systemd);
        return all.substr(0, all.find(':'));
    }
    return "/var/lib/atsmsd";
}

int RunDaemon(const Config& config, CLog& log) {
    std::string token;
    std::string error;
    if (!ReadFirstLine(config.tokenFile, token, error)) {
        log.Error("api.token_file: " + error);
        return kExitUsage;
    }
    WarnIfOpenToEveryone("api.token_file", config.tokenFile, log);
    std::vector<std::string> pins;
    for (std::size_t i = 0; i < config.modems.size(); ++i) {
        std::string pin;
        if (!config.modems[i].pinFile.empty() &&
            !ReadFirstLine(config.modems[i].pinFile, pin, error)) {
            log.Error("modem[" + std::to_string(i + 1) + "].pin_file: " + error);
            return kExitUsage;
        }
        WarnIfOpenToEveryone("modem[" + std::to_string(i + 1) + "].pin_file",
                             config.modems[i].pinFile, log);
        pins.push_back(pin);
    }
    MqttConfig mqtt = config.mqtt;
    std::string mqttPassword;
    if (!mqtt.url.empty()) {
#if !defined(ATSMS_SMSD_MQTT)
        log.Error(
            "mqtt: this atsmsd is built without MQTT (libmosquitto, libmosquitto-dev); "
            "remove the [mqtt] table or use a build with it");
        return kExitUsage;
#endif
        if (!mqtt.passwordFile.empty() && !ReadFirstLine(mqtt.passwordFile, mqttPassword, error)) {
            log.Error("mqtt.password_file: " + error);
            return kExitUsage;
        }
        WarnIfOpenToEveryone("mqtt.password_file", mqtt.passwordFile, log);
        if (mqtt.clientId.empty()) {
            mqtt.clientId = DefaultMqttClientId(HostName());
        }
    }

    std::unique_ptr<IStore> database;
    std::unique_ptr<CDatabaseLock> lock;
    std::string databaseName = config.databasePath;
    if (!config.databaseUrl.empty()) {
#if defined(ATSMS_SMSD_POSTGRES)
        const std::string instance = config.instance.empty() ? HostName() : config.instance;
        database = std::make_unique<CPgStore>(config.databaseUrl, instance);
        databaseName = "PostgreSQL as instance " + instance;
#else
        log.Error("database.url: this atsmsd is built without PostgreSQL (libpq)");
        return kExitUsage;
#endif
    } else {
        std::string problem = PrepareDatabaseFolder(config.databasePath);
        if (problem.empty()) {
            lock = std::make_unique<CDatabaseLock>(config.databasePath);
            problem = lock->Take(config.databasePath);
        }
        if (!problem.empty()) {
            log.Error("database: " + problem);
            return kExitFailure;
        }
        database = std::make_unique<CSqliteStore>(config.databasePath);
    }
    if (!database->Open()) {
        log.Error("database: " + database->GetLastError());
        return kExitFailure;
    }
    const int interrupted = database->MarkInterruptedSends(NowMs());
    if (interrupted > 0) {
        log.Warning("database: " + std::to_string(interrupted) +
                    " message(s) were being sent when the service stopped; they are unknown "
                    "and not sent again");
    }
    log.Info("database: " + databaseName + " (schema " +
             std::to_string(database->GetSchemaVersion()) + ")");

    std::vector<std::string> ports;
    std::vector<std::string> names;
    SendPlan plan;
    for (const ModemConfig& modem : config.modems) {
        ports.push_back(modem.port);
        names.push_back(modem.name);
        plan.modems.push_back(PlannedModem{modem.name, modem.limits});
        // Records made while modems went by their ports take the names, so that their
        // reports and parts still match.
        if (modem.name != modem.port && !database->RenameModem(modem.port, modem.name)) {
            log.Error("database: " + database->GetLastError());
            return kExitFailure;
        }
    }
    plan.routes = config.routes;
    database->SetSendPlan(plan);
    CModemBoard board(ports, nullptr, names);
    for (const ModemConfig& modem : config.modems) {
        board.Update(modem.port, [&modem](ModemStatus& status) { status.limits = modem.limits; });
    }
    // The changes for the console's live view: every store write and modem status, with a
    // keep-alive every 15 s on each stream.
    CEventHub events(64, 15'000);
    board.SetOnChange([&events](const ModemStatus& status) {
        events.Publish("modem", ModemJson(status).dump());
    });
    CObservedStore store(*database, events, board);
    // The stop for every thread, and for the hooks also the news of a received message.
    CWakeup wakeup;
    // A message left to a modem's turn: its worker asks now.
    store.SetWakeOnPass([&wakeup] { wakeup.Notify(); });

    WorkerPolicy policy;
    policy.attempts = config.attempts;
    policy.retryDelayMs = config.retryDelayMs;
    policy.retryMaxDelayMs = config.retryMaxDelayMs;
    policy.hooks.exec = !config.execCommand.empty();
    policy.hooks.webhook = !config.webhookUrl.empty();
    policy.hooks.mqtt = !mqtt.url.empty();
    CUssdDesk ussd;
    ussd.SetNotify([&wakeup] { wakeup.Notify(); });
    std::vector<std::unique_ptr<CModemWorker>> workers;
    for (std::size_t i = 0; i < config.modems.size(); ++i) {
        const ModemConfig& modem = config.modems[i];
        const std::string pin = pins[i];
        workers.push_back(std::make_unique<CModemWorker>(
            modem, policy, store, board, log, wakeup,
            [modem, pin] {
                return std::make_unique<CModemLink>(modem.port, modem.baud, pin, modem.smsc);
            },
            NowMs));
        workers.back()->SetPinFingerprint(SecretFileFingerprint(modem.pinFile));
        workers.back()->SetUssdDesk(&ussd);
    }

    HookSettings hooks;
    hooks.execCommand = config.execCommand;
    hooks.webhookUrl = config.webhookUrl;
    hooks.webhookTimeoutMs = config.webhookTimeoutMs;
    CHookRunner hookRunner(hooks, store, log, wakeup, NowMs);
    // Every part counts into one registry, which GET /metrics renders.
    CMetrics metrics;
    DeclareServiceMetrics(metrics, ATSMS_SMSD_VERSION);
    hookRunner.SetMetrics(&metrics);
#if defined(ATSMS_SMSD_MQTT)
    std::unique_ptr<CMqttBridge> bridge;
    if (!mqtt.url.empty()) {
        bridge = std::make_unique<CMqttBridge>(
            mqtt, mqttPassword, store, events, log,
            [&names](const std::string& name) {
                return std::find(names.begin(), names.end(), name) != names.end();
            },
            names);
        bridge->SetMetrics(&metrics);
        for (const ModemStatus& status : board.Snapshot()) {
            bridge->SetModemStatus(status.name, ModemJson(status).dump());
        }
        if (!bridge->Start(error)) {
            log.Error("mqtt: " + error);
            return kExitFailure;
        }
    }
#endif
    store.SetMetrics(&metrics, NowMs);
    CollectStoreMetrics(metrics, store, NowMs);
    CollectModemMetrics(metrics, board);

    // A message queued wakes the workers: they wait on their modems, not on a timer.
    CApiServer api(store, board, log, token, config.maxBodyBytes, [&wakeup] { wakeup.Notify(); });
    ModemDefaults defaults;
    for (const ModemConfig& modem : config.modems) {
        defaults[modem.name] = {modem.statusReport, modem.flash, modem.validityMinutes};
    }
    api.SetModemDefaults(defaults);
    store.SetModemDefaults(defaults);
    api.SetEventHub(&events);
    api.SetUssdDesk(&ussd);
    api.SetWebConsole(config.webEnabled);
    const bool ownMetricsAddress = !config.metricsHost.empty();
    api.SetMetrics(metrics, !ownMetricsAddress, config.metricsToken);
    CMetricsServer metricsServer(metrics);
    if (!api.Start(config.listenHost, config.listenPort) ||
        (ownMetricsAddress && !metricsServer.Start(config.metricsHost, config.metricsPort, log))) {
        return kExitFailure;
    }
    for (auto& worker : workers) {
        worker->Start();
    }
#if defined(ATSMS_SMSD_POSTGRES)
    // What the other services on the database queue (or requeue) wakes this one's workers.
    std::unique_ptr<CPgListener> listener;
    if (!config.databaseUrl.empty()) {
        listener = std::make_unique<CPgListener>(config.databaseUrl, kPgQueueChannel,
                                                 [&wakeup] { wakeup.Notify(); });
        if (!listener->Start()) {
            log.Warning("database: cannot listen for the other services' messages (" +
                        listener->GetLastError() + "); the workers look every poll_interval");
        }
    }
#endif
    if (policy.hooks.exec || policy.hooks.webhook) {
        hookRunner.Start();
    }
    log.Info("started with " + std::to_string(workers.size()) + " modem(s)");

    const sigset_t signals = StopSignals();
    int received = 0;
    sigwait(&signals, &received);
    log.Info(std::string("stopping (") +
             (received == SIGTERM  ? "SIGTERM"
              : received == SIGINT ? "SIGINT"
                                   : "SIGHUP") +
             ")");
    api.Stop();
    metricsServer.Stop();
#if defined(ATSMS_SMSD_POSTGRES)
    if (listener) {
        listener->Stop();
    }
#endif
    wakeup.Stop();
    for (auto& worker : workers) {
        worker->Join();
    }
    hookRunner.Join();
#if defined(ATSMS_SMSD_MQTT)
    // Nothing publishes any more; the bridge says "offline" and goes.
    events.Close();
    if (bridge) {
        bridge->Stop();
    }
#endif
    log.Info("stopped");
    return kExitOK;
}

int DaemonMain(const std::vector<std::string>& args) {
    std::string configPath;
    bool verbose = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help") {
            std::cout << kUsage;
            return kExitOK;
        }
        if (arg == "--version") {
            std::cout << "atsmsd " << ATSMS_SMSD_VERSION << "\n";
            return kExitOK;
        }
        if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--config" && i + 1 < args.size()) {
            configPath = args[++i];
        } else if (arg.compare(0, 9, "--config=") == 0) {
            configPath = arg.substr(9);
        } else {
            std::cerr << "atsmsd: unknown argument " << arg << "\n" << kUsage;
            return kExitUsage;
        }
    }
    if (configPath.empty()) {
        std::cerr << "atsmsd: --config FILE is needed\n" << kUsage;
        return kExitUsage;
    }
    Config config;
    std::string error;
    if (!LoadConfig(configPath, StateDirectory(), config, error)) {
        std::cerr << "atsmsd: " << error << "\n";
        return kExitUsage;
    }
    // The stop signals go to sigwait in RunDaemon, and no thread is cut off by one; a hook
    // that ends early does not end the service.
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    CLog log(std::cerr, verbose);
    return RunDaemon(config, log);
}

}  // namespace atsms::smsd
