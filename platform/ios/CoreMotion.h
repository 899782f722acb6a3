#pragma once

// The motion manager and the location framework's heading query as the
// host offers them. The device's sensors come from the device profile
// (accelerometer, gyroscope, compass); the device's acceleration is what
// the scenario's "motion" events last set. While accelerometer updates run,
// the host samples that acceleration every update interval of virtual time
// and runs the handler on the updates' operation queue.

#include <functional>
#include <memory>
#include <mutex>

class NSOperationQueue;

struct CMAcceleration
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct CMAccelerometerData
{
    CMAcceleration acceleration;
    double timestamp = 0.0; // virtual seconds
};

class CMMotionManager
{
public:
    CMMotionManager();
    ~CMMotionManager();
    CMMotionManager(const CMMotionManager&) = delete;
    CMMotionManager& operator=(const CMMotionManager&) = delete;

    bool isAccelerometerAvailable() const;
    bool isGyroAvailable() const;
    bool isAccelerometerActive() const;
    bool isGyroActive() const { return m_GyroActive; }
    bool isDeviceMotionActive() const { return m_DeviceMotionActive; }

    double accelerometerUpdateInterval = 0.01; // seconds
    typedef std::function<void(const CMAccelerometerData& data)> CMAccelerometerHandler;
    // The queue must outlive the updates.
    void startAccelerometerUpdatesToQueue(NSOperationQueue* queue, CMAccelerometerHandler handler);
    void stopAccelerometerUpdates();
    void startGyroUpdates() { m_GyroActive = true; }
    void stopGyroUpdates() { m_GyroActive = false; }
    void startDeviceMotionUpdates() { m_DeviceMotionActive = true; }
    void stopDeviceMotionUpdates() { m_DeviceMotionActive = false; }

    // The host's record of running accelerometer updates.
    struct Updates;

private:
    std::shared_ptr<Updates> m_Updates;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
};

// CLLocationManager's headingAvailable: the profile's compass.
bool CLLocationManagerHeadingAvailable();

// Host side: the device's acceleration, and the sampling step the run loop
// takes at each vsync (samples due by `now` go to their queues).
void SetHostAcceleration(const CMAcceleration& acceleration);
void HostMotionTick(double now);
// Managers made so far, and how many run accelerometer updates (tests).
int HostMotionManagerCount();
int HostAccelerometerUpdatesRunning();
