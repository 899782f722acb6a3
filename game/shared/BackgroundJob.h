#pragma once

// BackgroundJob<TArg, TResult>: one blocking function run on a worker
// thread while a coroutine on the main thread waits for it a frame at a
// time. Run gives the waiting coroutine (nothing starts before its first
// step); start it with StartCoroutine, wait for it, then read succeeded and
// result. The running flag is the only hand-over: the worker stores result
// and succeeded, then clears it with a release store; the coroutine reads
// them after an acquire load saw it clear. Disposing the coroutine ends it
// at once; the function still completes and updates the job, which the
// worker keeps alive until then.
//
// The function runs off the main thread: it must not allocate or touch
// managed objects other than reading its argument. One that throws fails
// the job (succeeded false, the error logged) instead of hanging the wait.
//
// Managed classes of the game's image: "BackgroundJob`2" (the definition)
// and its two instances (string -> long, object -> object).

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
template <class TArg, class TResult> using BackgroundJobFunc = TResult (*)(TArg argument, bool& succeeded);

class BackgroundJobBase : public script::Object
{
public:
    bool get_succeeded() const { return m_Succeeded; }
    void set_succeeded(bool value) { m_Succeeded = value; }
    bool IsRunning() const { return m_Running.load(std::memory_order_acquire); }

    // The waiting coroutine; each one queues the function once.
    script::IEnumerator Run();

    // Workers still inside a job (tests wait for none before shutting down).
    static int32_t ActiveWorkers();

protected:
    virtual void Invoke() = 0;      // the function; stores result, then succeeded
    virtual void ResetResult() = 0; // result = the default
    void Start();

    bool m_Succeeded = false;
    std::atomic<bool> m_Running{false};
    // What a throwing function raised, logged on the main thread by the
    // waiting coroutine (managed objects are not made on the worker).
    std::string m_Failure;
};

template <class TArg, class TResult> class BackgroundJob : public BackgroundJobBase
{
public:
    using Func = BackgroundJobFunc<TArg, TResult>;

    static BackgroundJob* New(TArg argument, Func function)
    {
        BackgroundJob* job = script::New<BackgroundJob>();
        job->m_Argument = argument;
        job->m_Function = function;
        job->m_Succeeded = false;
        job->m_Result = TResult{};
        return job;
    }

    TResult get_result() const { return m_Result; }
    void set_result(TResult value) { m_Result = value; }

    TArg m_Argument{};
    Func m_Function = nullptr;
    TResult m_Result{};

protected:
    void Invoke() override
    {
        bool succeeded = false;
        TResult result = m_Function(m_Argument, succeeded);
        m_Result = result;
        m_Succeeded = succeeded;
    }
    void ResetResult() override { m_Result = TResult{}; }
};

// The patch flow's instance: a 64-bit number from a text.
using TextNumberJob = BackgroundJob<script::String*, int64_t>;
using ObjectJob = BackgroundJob<script::Object*, script::Object*>;
} // namespace zz::game
