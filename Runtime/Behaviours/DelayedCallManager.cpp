/*
 * Holds callbacks for objects named by id and runs the due ones when the player loop asks for a
 * pass. Schedule turns a delay into an absolute time on one of the game clocks, and Update walks
 * the calls from the earliest on, dropping or re-queueing each one it runs. Cancelling goes
 * through Erase, which keeps a walk in progress on a valid position. The free functions reach one
 * global manager; scheduling and running a pass do nothing while it does not exist.
 */
#include "Runtime/Behaviours/DelayedCallManager.h"

#include <cfloat>
#include <utility>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/Object.h"

namespace
{
DelayedCallManager* g_Manager = nullptr;
DestroyObjectFunction g_Destroy = nullptr;

struct Clocks
{
    double fixedTime = 0.0;
    double frameTime = 0.0;
    double currentTime = 0.0;
    int32_t frameCount = 0;
};

// Without a time manager all clocks read zero, so a delay then counts from time 0.
Clocks ReadClocks()
{
    Clocks c;
    if (TimeManager* tm = GetTimeManagerPtr())
    {
        c.fixedTime = tm->GetFixedClock().currentTime;
        c.frameTime = tm->GetDynamicTime();
        c.currentTime = tm->GetCurTimeDouble();
        c.frameCount = tm->GetFrameCount();
    }
    return c;
}

Object* FindLiveObject(int32_t id)
{
    return id == 0 ? nullptr : instance_id_map_detail::FindLive(id);
}

// Returns 0, which tells Update not to run a clean-up afterwards.
int DestroyCallback(Object* object, void*)
{
    if (g_Destroy != nullptr)
        g_Destroy(object);
    else if (object != nullptr)
        DestroySingleObject(object);
    return 0;
}
} // namespace

// The end position means that no pass is under way; Erase then has nothing to move.
DelayedCallManager::DelayedCallManager() : m_NextInPass(m_Calls.end()) {}

DelayedCallManager::~DelayedCallManager()
{
    m_Calls.clear();
}

// Erasing from a multiset invalidates just the erased position. If a callback cancels the call the
// pass would visit next, the pass is first moved on to the one after it.
void DelayedCallManager::Erase(Container::iterator it)
{
    if (m_NextInPass == it)
        ++m_NextInPass;
    m_Calls.erase(it);
}

void DelayedCallManager::Schedule(DelayedCallback callback, int32_t objectID, void* userData,
                                  DelayedCallCleanup cleanup, uint32_t mode, float delay, float repeatRate)
{
    Clocks clocks = ReadClocks();
    // Starts at the largest value so that the earlier of the chosen clocks wins. With fixed time
    // 1.98, frame time 2.0, both bits set and a delay of 0.5, the call is due at 2.48.
    double base = DBL_MAX;
    if (mode & kRunFixedStep)
        base = clocks.fixedTime;
    if (mode & kRunFrame)
        base = base < clocks.frameTime ? base : clocks.frameTime;
    if ((mode & (kRunFixedStep | kRunFrame)) == 0)
        base = clocks.currentTime;
    DelayedCall call;
    call.time = base + double(delay);
    // A frame of -1 passes the frame test in Update at once.
    call.frame = (mode & kWaitForNextFrame) ? clocks.frameCount + 1 : -1;
    call.repeatRate = repeatRate;
    call.repeat = repeatRate != 0.0f;
    call.userData = userData;
    call.callback = callback;
    call.cleanup = cleanup;
    call.objectID = objectID;
    call.mode = mode;
    // Stamped with the current pass, so a call scheduled by a callback is held back until the
    // counter moves on. Outside a pass the next Update increments first and can run it.
    call.passStamp = m_PassCounter;
    // A multiset inserts after the equal keys.
    m_Calls.insert(call);
}

void DelayedCallManager::Update(uint32_t phaseMask)
{
    Clocks clocks = ReadClocks();
    double now = clocks.currentTime;
    ++m_PassCounter;
    Container::iterator it = m_Calls.begin();
    while (it != m_Calls.end() && it->time <= now)
    {
        m_NextInPass = std::next(it);
        const DelayedCall& c = *it;
        // A due call that fails one of these tests stays queued and is looked at again in a later
        // pass.
        if ((phaseMask & c.mode) != 0 && c.passStamp != m_PassCounter && clocks.frameCount >= c.frame)
        {
            Object* object = FindLiveObject(c.objectID);
            // Copied because Erase destroys the stored call that c refers to.
            DelayedCall call = c;
            if (object != nullptr && call.repeat)
            {
                DelayedCall copy = call;
                // Counts from the due time and not from now, so lateness does not add up: due at
                // 1.0 with a rate of 0.5 gives 1.5, even if the pass runs at 1.2.
                copy.time += double(copy.repeatRate);
                if (copy.mode & kWaitForNextFrame)
                    copy.frame = clocks.frameCount + 1;
                // Queued again before the callback runs, so the callback can cancel its own
                // repetition. The clean-up is not run, as the repeat still uses the data.
                m_Calls.insert(copy);
                Erase(it);
                call.callback(object, call.userData);
            }
            else if (object != nullptr)
            {
                Erase(it);
                // For a single call the clean-up runs just when the callback returns 1.
                if (call.callback(object, call.userData) == 1 && call.cleanup != nullptr)
                    call.cleanup(call.userData);
            }
            else
            {
                // The object is gone: the callback is skipped, but the user data still gets its
                // clean-up.
                Erase(it);
                if (call.cleanup != nullptr)
                    call.cleanup(call.userData);
            }
        }
        it = m_NextInPass;
    }
    m_NextInPass = m_Calls.end();
}

template <class Match>
void DelayedCallManager::CancelWhere(Match match)
{
    // Clean-ups run only once the walk is over: one may cancel or schedule
    // calls, which would free the walk's next position.
    std::vector<std::pair<DelayedCallCleanup, void*>> cleanups;
    for (Container::iterator it = m_Calls.begin(); it != m_Calls.end();)
    {
        Container::iterator next = std::next(it);
        if (match(*it))
        {
            if (it->cleanup != nullptr)
                cleanups.emplace_back(it->cleanup, it->userData);
            Erase(it);
        }
        it = next;
    }
    for (const auto& c : cleanups)
        c.first(c.second);
}

// A null matcher accepts any user data.
void DelayedCallManager::Cancel(int32_t objectID, DelayedCallback callback, DelayedCallMatch matches, void* matchData)
{
    CancelWhere([&](const DelayedCall& call) {
        return call.objectID == objectID && call.callback == callback &&
               (matches == nullptr || matches(call.userData, matchData) != 0);
    });
}

void DelayedCallManager::CancelEither(int32_t objectID, DelayedCallback a, DelayedCallback b)
{
    CancelWhere([&](const DelayedCall& call) {
        return call.objectID == objectID && (call.callback == a || call.callback == b);
    });
}

// Calls are ordered by time and not by object, so this scans from the front until one matches.
bool DelayedCallManager::Has(int32_t objectID, DelayedCallback callback, DelayedCallMatch matches,
                             void* matchData) const
{
    for (const DelayedCall& c : m_Calls)
        if (c.objectID == objectID && c.callback == callback &&
            (matches == nullptr || (matches(c.userData, matchData) & 1) != 0))
            return true;
    return false;
}

void DelayedCallManager::ClearAll()
{
    // Taken out first: the callbacks may schedule or cancel.
    Container calls;
    calls.swap(m_Calls);
    m_NextInPass = m_Calls.end();
    for (const DelayedCall& c : calls)
    {
        // Calls with this mode bit run now, however far off their time is, if their object is
        // live. Clean-ups follow for all calls that have one.
        if (c.mode & kRunOnClearAll)
            if (Object* object = FindLiveObject(c.objectID))
                c.callback(object, c.userData);
        if (c.cleanup != nullptr)
            c.cleanup(c.userData);
    }
}

DelayedCallManager* GetDelayedCallManager()
{
    return g_Manager;
}

void CreateDelayedCallManager()
{
    if (g_Manager == nullptr)
        g_Manager = new DelayedCallManager;
}

void DestroyDelayedCallManager()
{
    if (g_Manager == nullptr)
        return;
    // Cleared while the global pointer is still set, so callbacks can reach the manager during the
    // clearing.
    g_Manager->CleanupOnDestroy();
    delete g_Manager;
    g_Manager = nullptr;
}

void ScheduleDelayedCall(DelayedCallback callback, int32_t objectID, void* userData, DelayedCallCleanup cleanup,
                         uint32_t mode, float delay, float repeatRate)
{
    if (g_Manager != nullptr)
        g_Manager->Schedule(callback, objectID, userData, cleanup, mode, delay, repeatRate);
}

void CancelDelayedCalls(DelayedCallManager& manager, int32_t objectID, DelayedCallback callback,
                        DelayedCallMatch matches, void* matchData)
{
    manager.Cancel(objectID, callback, matches, matchData);
}

void CancelDelayedCallsEither(DelayedCallManager& manager, int32_t objectID, DelayedCallback a, DelayedCallback b)
{
    manager.CancelEither(objectID, a, b);
}

bool HasDelayedCall(DelayedCallManager& manager, int32_t objectID, DelayedCallback callback, DelayedCallMatch matches,
                    void* matchData)
{
    return manager.Has(objectID, callback, matches, matchData);
}

// Mode 0x43 is 0x40 + 0x02 + 0x01: the fixed step or the frame, whichever pass comes first, and
// also when the manager is cleared. A null object is queued as id 0, which finds no object and is
// dropped when due.
void DestroyObjectAfterDelay(Object* object, float delay)
{
    ScheduleDelayedCall(&DestroyCallback, object != nullptr ? object->GetInstanceID() : 0, nullptr, nullptr, 0x43,
                        delay, 0.0f);
}

void SetDelayedDestroyFunction(DestroyObjectFunction function)
{
    g_Destroy = function;
}

void RunDelayedCallPass(int mode)
{
    if (g_Manager != nullptr)
        g_Manager->Update(uint32_t(mode));
}
