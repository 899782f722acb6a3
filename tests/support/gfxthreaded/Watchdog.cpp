/*
 * A second thread waits on a condition variable until the destructor disarms it; if the time runs
 * out first, it ends the whole process with exit code 3.
 */
#include "tests/support/gfxthreaded/Watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

Watchdog::Watchdog(int seconds, const char* what)
{
    m_Thread = std::thread(
        [this, seconds, what]
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            // The predicate also catches a disarm that came before the wait began.
            if (!m_Done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_Disarmed; }))
            {
                std::fprintf(stderr, "watchdog: %s still waiting after %d s (a lost signal?)\n", what, seconds);
                std::fflush(stderr);
                // Skips destructors and atexit handlers, which could themselves wait on the stuck
                // thread.
                std::_Exit(3);
            }
        });
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Disarmed = true;
    }
    m_Done.notify_all();
    m_Thread.join();
}
