#pragma once

// Delayed calls: engine callbacks run later on behalf of an object, by game
// time and optionally frame, in the player-loop phases their mode selects.
// Calls sit in a multiset ordered by time, so a pass stops at the first call
// not yet due (a frame with nothing due costs one comparison). Callbacks may
// schedule, cancel and destroy freely: `m_NextInPass` is kept valid across
// removals, and `passStamp` keeps calls scheduled during a pass for the next.
// Main thread only.

#include <cstdint>
#include <cstddef>
#include <set>

class Object;

enum DelayedCallMode : uint32_t
{
    kRunFixedStep = 0x01,
    kRunFrame = 0x02,
    kRunEarlyFrame = 0x04,
    kWaitForNextFrame = 0x08,
    kRunAfterSceneLoad = 0x10,
    kRunEndOfFrame = 0x20,
    kRunOnClearAll = 0x40,
};

typedef int (*DelayedCallback)(Object* object, void* userData);
typedef void (*DelayedCallCleanup)(void* userData);
typedef int (*DelayedCallMatch)(void* userData, void* matchData);

struct DelayedCall
{
    double time;
    int32_t frame;
    float repeatRate;
    bool repeat;
    void* userData;
    DelayedCallback callback;
    DelayedCallCleanup cleanup;
    int32_t objectID;
    uint32_t mode;
    int32_t passStamp;
};

struct DelayedCallTimeLess
{
    bool operator()(const DelayedCall& a, const DelayedCall& b) const { return a.time < b.time; }
};

class DelayedCallManager
{
public:
    typedef std::multiset<DelayedCall, DelayedCallTimeLess> Container;

    DelayedCallManager();
    ~DelayedCallManager();
    DelayedCallManager(const DelayedCallManager&) = delete;
    DelayedCallManager& operator=(const DelayedCallManager&) = delete;

    void Schedule(DelayedCallback callback, int32_t objectID, void* userData, DelayedCallCleanup cleanup, uint32_t mode,
                  float delay, float repeatRate);
    void Update(uint32_t phaseMask);
    void Cancel(int32_t objectID, DelayedCallback callback, DelayedCallMatch matches, void* matchData);
    void CancelEither(int32_t objectID, DelayedCallback a, DelayedCallback b);
    bool Has(int32_t objectID, DelayedCallback callback, DelayedCallMatch matches, void* matchData) const;
    void ClearAll();
    // The manager's destroy step.
    void CleanupOnDestroy() { ClearAll(); }

    size_t GetCallCount() const { return m_Calls.size(); }
    int32_t GetPassCounter() const { return m_PassCounter; }

private:
    void Erase(Container::iterator it);
    // Erases every call `match` accepts, then runs their clean-ups in
    // container order.
    template <class Match>
    void CancelWhere(Match match);

    Container m_Calls;
    Container::iterator m_NextInPass;
    int32_t m_PassCounter = 0;
};

// The global manager (null until created) and its life.
DelayedCallManager* GetDelayedCallManager();
void CreateDelayedCallManager();
void DestroyDelayedCallManager();

void ScheduleDelayedCall(DelayedCallback callback, int32_t objectID, void* userData, DelayedCallCleanup cleanup,
                         uint32_t mode, float delay, float repeatRate);
void CancelDelayedCalls(DelayedCallManager& manager, int32_t objectID, DelayedCallback callback,
                        DelayedCallMatch matches, void* matchData);
void CancelDelayedCallsEither(DelayedCallManager& manager, int32_t objectID, DelayedCallback a, DelayedCallback b);
bool HasDelayedCall(DelayedCallManager& manager, int32_t objectID, DelayedCallback callback, DelayedCallMatch matches,
                    void* matchData);

// Destroys the object after the delay (mode 0x43). The destruction itself is
// the player's; until it installs its rule, DestroySingleObject is used.
void DestroyObjectAfterDelay(Object* object, float delay);
typedef void (*DestroyObjectFunction)(Object* object);
void SetDelayedDestroyFunction(DestroyObjectFunction function);

// The player loop's delayed-call step (PlayerFrameServices::delayedCallUpdate).
void RunDelayedCallPass(int mode);
