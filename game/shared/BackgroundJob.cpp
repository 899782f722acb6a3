/*
 * Runs a job's function on a detached thread while a coroutine waits for it. Run calls Start on
 * its first step, yields while the running flag is set, and afterwards logs the failure text the
 * worker left, if there is one. Whatever the function throws is turned into that text, so no
 * exception leaves the thread.
 */
#include "game/shared/BackgroundJob.h"

#include <cstdlib>
#include <exception>
#include <thread>

#include "game/shared/DiagnosticSinks.h"

namespace zz::game
{
namespace
{
std::atomic<int32_t> g_ActiveWorkers{0};
}

int32_t BackgroundJobBase::ActiveWorkers()
{
    return g_ActiveWorkers.load(std::memory_order_acquire);
}

void BackgroundJobBase::Start()
{
    m_Succeeded = false;
    ResetResult();
    m_Failure.clear();
    m_Running.store(true, std::memory_order_relaxed);
    // The worker's handle keeps the job alive until the function is done,
    // also when the waiting coroutine was disposed and dropped.
    script::GCHandle keep = script::GCHandleNew(this, false);
    // Counted before the thread exists, so ActiveWorkers cannot miss a worker that has yet to run.
    g_ActiveWorkers.fetch_add(1, std::memory_order_acq_rel);
    std::thread(
        [this, keep]
        {
            try
            {
                Invoke();
            }
            catch (const script::ManagedException& e)
            {
                m_Succeeded = false;
                char* text = script::StringToCString(script::ExceptionGetMessage(e.object));
                // Never left empty, because Run takes an empty m_Failure to mean that nothing was
                // thrown.
                m_Failure = text != nullptr && *text != 0 ? text : "error";
                std::free(text);
            }
            catch (const std::exception& e)
            {
                m_Succeeded = false;
                m_Failure = *e.what() != 0 ? e.what() : "error";
            }
            catch (...)
            {
                m_Succeeded = false;
                m_Failure = "unknown error";
            }
            // Clearing the flag still touches the job, so it comes before the handle is freed; the
            // count drops last.
            m_Running.store(false, std::memory_order_release);
            script::GCHandleFree(keep);
            g_ActiveWorkers.fetch_sub(1, std::memory_order_acq_rel);
        })
        .detach();
}

script::IEnumerator BackgroundJobBase::Run()
{
    Start();
    while (IsRunning())
        co_yield nullptr;
    if (!m_Failure.empty())
        ReportException(script::ExceptionFromName(script::GetCorlib(), "System", "Exception",
                                                  ("BackgroundJob: " + m_Failure).c_str()));
}
} // namespace zz::game
