#pragma once

// Fails the process when it is not disarmed in time: a test whose thread
// waits for a signal that was lost stops with a message instead of hanging.

#include <condition_variable>
#include <mutex>
#include <thread>

class Watchdog
{
public:
    explicit Watchdog(int seconds = 120, const char* what = "test");
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Disarmed = false;
    std::thread m_Thread;
};
