#pragma once

// A stand-in persistent manager that "reads" files described in memory
// (class per local id; game objects come with their transform), a clock that
// moves only when told to (safe from both threads), recording classes and a
// fixture with the object model, the message tables, the preload manager and
// the scene manager.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scenes/PreloadPersistence.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "platform/clock/Clock.h"

class SteppingClock final : public Clock
{
public:
    double Now() override { return double(m_Nanoseconds.load()) * 1e-9; }
    void AdvanceMs(int64_t ms) { m_Nanoseconds.fetch_add(ms * 1000000); }

private:
    std::atomic<int64_t> m_Nanoseconds{1000000000};
};

// What a fake file holds: one entry per local id, in order. "GameObject"
// entries are followed by their Transform under the next local id.
struct FakeFileObject
{
    std::string className;
    int64_t localID;
};

class FakePersistence : public IPreloadPersistence
{
public:
    FakePersistence();
    ~FakePersistence() override;

    // A file of `count` game objects (each with a transform), then the given
    // extra classes.
    void AddFile(const std::string& path, int gameObjects, const std::vector<std::string>& extraClasses = {});
    // A file that opens but is too new.
    void AddTooNewFile(const std::string& path) { m_TooNew.push_back(path); }
    void SetExternal(const std::string& path) { m_External.push_back(path); }

    // Each integrated object advances the clock by this much.
    void SetIntegrationCostMs(int ms) { m_CostMs = ms; }
    void SetClock(SteppingClock* clock) { m_Clock = clock; }
    // Perform of a scene file blocks in LocalIDsInFile until Release is
    // signalled (for ordering tests).
    void BlockFile(const std::string& path) { m_Blocked = path; }
    Semaphore& BlockReached() { return m_BlockReached; }
    Semaphore& BlockRelease() { return m_BlockRelease; }

    Mutex& IntegrationMutex() { return m_IntegrationMutex; }
    std::vector<std::string> UnloadedStreams();
    int UnloadUnusedCount() const { return m_UnloadUnused.load(); }
    size_t LoadingCount();
    // Objects TakeReadObject really integrated (main thread).
    int IntegratedObjects() const { return m_Integrated; }

    void Lock() override { m_LoadMutex.Lock(); }
    void Unlock() override { m_LoadMutex.Unlock(); }
    bool TryLockIntegration() override { return m_IntegrationMutex.TryLock(); }
    void TakeReadObject(int32_t instanceID) override;
    int32_t InstanceIDForPathAndLocalID(const char* path, int64_t localID) override;
    Object* ReadObject(int32_t instanceID) override;
    bool LocalIDsInFile(const char* path, dynamic_array<int64_t>& localIDs,
                        dynamic_array<const TypeRecord*>& types) override;
    CoreString LoadErrorMessage(const char* path) override;
    void LoadObjects(const int32_t* ids, size_t count, PreloadProgress& progress) override;
    bool LoadFileCompletely(const char* path, dynamic_array<int32_t>* outIDs, const int64_t* localIDs, int count,
                            bool preallocate, PreloadProgress& progress) override;
    void CollectLoadingIDs(dynamic_array<int32_t>& out) override;
    Object* LoadingObjectForID(int32_t instanceID) override;
    void QueueLoadingObjects(const int32_t* ids, size_t count, AwakeQueue& queue) override;
    bool IsExternalStream(const char* path) override;
    void UnloadStream(const char* path) override;
    void UnloadUnusedStreams() override { m_UnloadUnused.fetch_add(1); }

private:
    Object* Produce(const std::string& path, int64_t localID, int32_t id);
    const FakeFileObject* Find(const std::string& path, int64_t localID) const;

    std::map<std::string, std::vector<FakeFileObject>> m_Files;
    std::vector<std::string> m_TooNew;
    std::vector<std::string> m_External;
    std::map<std::pair<std::string, int64_t>, int32_t> m_IDs;
    std::map<int32_t, std::pair<std::string, int64_t>> m_Identifiers;
    int32_t m_HighestID = 0;
    std::map<int32_t, Object*> m_Loading; // integration mutex
    std::vector<std::string> m_Unloaded;  // load mutex
    std::atomic<int> m_UnloadUnused{0};
    Mutex m_LoadMutex;
    Mutex m_IntegrationMutex;
    int m_CostMs = 0;
    int m_Integrated = 0;
    SteppingClock* m_Clock = nullptr;
    std::string m_Blocked;
    Semaphore m_BlockReached;
    Semaphore m_BlockRelease;
};

// Records "OnLevelWasLoaded" with its build index.
class LevelListener : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(LevelListener)
public:
    using Zazav::Component::Component;
};
extern std::vector<int> g_LevelWasLoaded;

class SceneTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs frames until the operation is done (at most `frames`).
    bool RunFrames(class AsyncOperation* op, int frames = 200);
    GameObject* MakeRoot(const char* name);
    // Build settings with these scene paths (files "level0", "level1", ...).
    void InstallBuildSettings(const std::vector<std::string>& scenes);

    FakePersistence m_Persistence;
    SteppingClock m_Clock;
};
