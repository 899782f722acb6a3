#include "platform/ios/CoreMotion.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"
#include "platform/ios/OperationQueue.h"

struct CMMotionManager::Updates
{
    NSOperationQueue* queue = nullptr;
    CMAccelerometerHandler handler;
    double interval = 0.01;
    double next = 0.0;
};

namespace
{
// One sample on its way to a handler. The queued block carries only a
// pointer to it, small enough for std::function to hold without the heap;
// the record goes back to the host's free list once the handler ran.
struct Delivery
{
    std::shared_ptr<CMMotionManager::Updates> updates;
    CMAccelerometerData data;
};

struct MotionHost
{
    CMAcceleration acceleration;
    std::vector<std::weak_ptr<CMMotionManager::Updates>> running;
    int managers = 0;
    // Handlers run on their queue's threads: the free list takes a lock.
    std::mutex deliveriesLock;
    std::vector<std::unique_ptr<Delivery>> deliveries;
    std::vector<Delivery*> freeDeliveries;
};

MotionHost& Host()
{
    static auto* host = new MotionHost();
    return *host;
}

Delivery* TakeDelivery(MotionHost& host)
{
    std::lock_guard<std::mutex> guard(host.deliveriesLock);
    if (host.freeDeliveries.empty())
    {
        host.deliveries.push_back(std::make_unique<Delivery>());
        host.freeDeliveries.reserve(host.deliveries.size());
        return host.deliveries.back().get();
    }
    Delivery* d = host.freeDeliveries.back();
    host.freeDeliveries.pop_back();
    return d;
}

void Deliver(Delivery* d)
{
    // Taken out first: the handler may stop or restart the updates.
    std::shared_ptr<CMMotionManager::Updates> updates = std::move(d->updates);
    const CMAccelerometerData data = d->data;
    {
        MotionHost& host = Host();
        std::lock_guard<std::mutex> guard(host.deliveriesLock);
        host.freeDeliveries.push_back(d);
    }
    updates->handler(data);
}
} // namespace

CMMotionManager::CMMotionManager()
{
    ++Host().managers;
}

CMMotionManager::~CMMotionManager()
{
    stopAccelerometerUpdates();
}

bool CMMotionManager::isAccelerometerAvailable() const
{
    return GetDeviceProfile().accelerometer;
}

bool CMMotionManager::isGyroAvailable() const
{
    return GetDeviceProfile().gyroscope;
}

bool CMMotionManager::isAccelerometerActive() const
{
    return m_Updates != nullptr;
}

void CMMotionManager::startAccelerometerUpdatesToQueue(NSOperationQueue* queue, CMAccelerometerHandler handler)
{
    if (!isAccelerometerAvailable() || queue == nullptr)
        return;
    stopAccelerometerUpdates();
    m_Updates = std::make_shared<Updates>();
    m_Updates->queue = queue;
    m_Updates->handler = std::move(handler);
    // The system does not sample faster than 100 Hz.
    m_Updates->interval = std::max(0.01, accelerometerUpdateInterval);
    m_Updates->next = HostRunLoop::main().Now() + m_Updates->interval;
    Host().running.push_back(m_Updates);
}

void CMMotionManager::stopAccelerometerUpdates()
{
    if (!m_Updates)
        return;
    auto& running = Host().running;
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [this](const std::weak_ptr<Updates>& u) { return u.lock() == m_Updates; }),
                  running.end());
    m_Updates.reset();
}

bool CLLocationManagerHeadingAvailable()
{
    return GetDeviceProfile().compass;
}

void SetHostAcceleration(const CMAcceleration& acceleration)
{
    Host().acceleration = acceleration;
}

void HostMotionTick(double now)
{
    MotionHost& host = Host();
    for (const std::weak_ptr<CMMotionManager::Updates>& weak : host.running)
    {
        std::shared_ptr<CMMotionManager::Updates> u = weak.lock();
        if (!u)
            continue;
        // Small epsilon: the virtual clock adds 1/60 s steps.
        while (u->next <= now + 1e-9)
        {
            Delivery* d = TakeDelivery(host);
            d->updates = u;
            d->data = CMAccelerometerData{host.acceleration, u->next};
            u->queue->addOperationWithBlock([d] { Deliver(d); });
            u->next += u->interval;
        }
    }
}

int HostMotionManagerCount()
{
    return Host().managers;
}

int HostAccelerometerUpdatesRunning()
{
    int n = 0;
    for (const auto& u : Host().running)
        n += u.expired() ? 0 : 1;
    return n;
}
