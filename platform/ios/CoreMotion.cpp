#include "platform/ios/CoreMotion.h"

#include <algorithm>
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
struct MotionHost
{
    CMAcceleration acceleration;
    std::vector<std::weak_ptr<CMMotionManager::Updates>> running;
    int managers = 0;
};

MotionHost& Host()
{
    static auto* host = new MotionHost();
    return *host;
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
            CMAccelerometerData data{host.acceleration, u->next};
            CMMotionManager::CMAccelerometerHandler handler = u->handler;
            u->queue->addOperationWithBlock([handler, data] { handler(data); });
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
