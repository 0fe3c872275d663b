// Waits for the notifications of a PostgreSQL channel (LISTEN) on a connection of its own, in
// a thread of its own, and calls onNotify for them: several services on one database wake
// each other's workers when a message may be taken, instead of polling the queue. After the
// connection broke it is opened again (every second until it opens), and onNotify is called
// then too, since notifications may have been missed meanwhile.
#ifndef ATSMS_SMSD_PG_LISTENER_H
#define ATSMS_SMSD_PG_LISTENER_H

#include <functional>
#include <string>
#include <thread>

#include "atsmsd/Postgres.h"

namespace atsms::smsd {

class CPgListener {
public:
    CPgListener(std::string url, std::string channel, std::function<void()> onNotify);
    ~CPgListener();
    CPgListener(const CPgListener&) = delete;
    CPgListener& operator=(const CPgListener&) = delete;

    // Connects and listens, then starts the thread; false (with GetLastError) when the first
    // connection or its LISTEN failed.
    bool Start();
    void Stop();
    std::string GetLastError() const { return m_db.GetLastError(); }

private:
    bool Listen();
    void Run();
    // Waits up to ms (-1: without a limit) for the connection's socket or the stop; true when
    // the socket is readable.
    bool WaitForInput(int ms);

    std::string m_strUrl;
    std::string m_strChannel;
    std::function<void()> m_onNotify;
    CPgConnection m_db;
    int m_stopRead = -1;
    int m_stopWrite = -1;
    bool m_bStopping = false;
    std::thread m_thread;
};

}  // namespace atsms::smsd

#endif
