#pragma once

// A function of one argument run once on a pool thread while frames go on:
// the owner starts it, then polls once per frame until it is done, and only
// then reads Ok and Result. The function touches nothing the main thread
// uses while it runs.

#include <atomic>
#include <functional>
#include <future>
#include <utility>

namespace zz::game
{
template <class Argument, class ResultType>
class BackgroundTask
{
public:
    using Function = std::function<ResultType(const Argument&, bool& ok)>;

    BackgroundTask(Argument argument, Function function)
        : m_Argument(std::move(argument)), m_Function(std::move(function))
    {
    }
    ~BackgroundTask()
    {
        if (m_Future.valid())
            m_Future.wait();
    }
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Ok false and the default result until the function has returned.
    void Start()
    {
        m_Ok = false;
        m_Result = ResultType();
        m_Future = std::async(std::launch::async, [this] {
            bool ok = false;
            ResultType result = m_Function(m_Argument, ok);
            m_Ok = ok;
            m_Result = std::move(result);
        });
    }
    // One frame's look: true once the function has returned.
    bool Poll()
    {
        if (!m_Future.valid())
            return true;
        if (m_Future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return false;
        m_Future.get();
        return true;
    }
    bool Ok() const { return m_Ok; }
    const ResultType& Result() const { return m_Result; }

private:
    Argument m_Argument;
    Function m_Function;
    std::future<void> m_Future;
    bool m_Ok = false;
    ResultType m_Result{};
};
} // namespace zz::game
