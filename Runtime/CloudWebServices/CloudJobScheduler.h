#pragma once

// The private background worker of one cloud service: a job queue of its own
// with exactly one worker, so the service's file and archive jobs run one
// after the other in posting order, away from the main thread.

#include "Runtime/Threads/JobQueue.h"

namespace ZazavEngine
{
namespace CloudWebService
{
class ICloudJobScheduler
{
public:
    virtual bool Start() = 0;
    virtual bool Stop() = 0;
    virtual bool ScheduleJob(JobFunc fn, void* userData) = 0;
    virtual ~ICloudJobScheduler() = default;
};

class CloudJobScheduler : public ICloudJobScheduler
{
public:
    CloudJobScheduler() = default;
    CloudJobScheduler(const CloudJobScheduler&) = delete;
    CloudJobScheduler& operator=(const CloudJobScheduler&) = delete;
    ~CloudJobScheduler() override;

    // False when already started (the first queue stays).
    bool Start() override;
    // False when not started; otherwise returns after every job posted
    // before it has run, in order.
    bool Stop() override;
    // Fire and forget: no fence is kept. Never while stopped.
    bool ScheduleJob(JobFunc fn, void* userData) override;

    bool IsStarted() const { return started; }

private:
    bool started = false;
    JobQueue* queue = nullptr;
};
} // namespace CloudWebService
} // namespace ZazavEngine
