/*
 * Runs a script's audio filter method as a DSP in the kit's mixing. Each filter creates a DSP
 * whose user data points back to the filter; ReadCallback follows that pointer, copies the block
 * into a managed array, invokes the owner's method and copies the result out. A list of live
 * filters lets FromDSP check a pointer before using it, and lets the DSPs be released when the kit
 * closes and made again once it is back. ReleaseAllForKitClose must run before
 * RestoreAllAfterKitInit, since it saves the bypass states the other puts back.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptSampleBufferPool.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Threads/ThreadUtility.h"

namespace
{
const char* const kCustomFilterFile = "Runtime/Audio/AudioCustomFilter";

// Logs a failed call and carries on, so code after it has to test the outcome itself, as Init does
// with m_DSP. The message holds the call exactly as it is spelled in the source.
#define CUSTOM_FILTER_CHECK(call)                                                                                     \
    do                                                                                                                \
    {                                                                                                                 \
        FMOD::RESULT checkResult_ = (call);                                                                           \
        if (checkResult_ != FMOD::OK)                                                                                 \
            LogErrorF("%s(%d) : Error executing %s (%s)", kCustomFilterFile, __LINE__, #call, FMOD::ErrorString(checkResult_)); \
    } while (0)

AudioCustomFilter::ThreadAttachFunction g_Attach = &ScriptingThreadAttach;

// Every live filter, main thread only.
dynamic_array<AudioCustomFilter*>& LiveFilters()
{
    static dynamic_array<AudioCustomFilter*> filters(kMemAudio);
    return filters;
}
} // namespace

void AudioCustomFilter::SetThreadAttachForTests(ThreadAttachFunction attach)
{
    g_Attach = attach != nullptr ? attach : &ScriptingThreadAttach;
}

AudioCustomFilter::AudioCustomFilter(MonoBehaviour* owner) : m_Owner(owner)
{
    if (owner != nullptr)
    {
        m_OwnerInstanceID = owner->GetInstanceID();
        m_OwnerEnabled.store(owner->GetEnabled(), std::memory_order_relaxed);
    }
    LiveFilters().push_back(this);
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
    dynamic_array<AudioCustomFilter*>& live = LiveFilters();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// May be called again at any time: without a running kit it changes nothing, and an existing DSP
// is kept. GetOrCreateDSP relies on this to retry a creation that wasn't possible in the
// constructor.
void AudioCustomFilter::Init()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    if (m_DSP == nullptr)
    {
        // The manager checked above, by reference as the error text names it.
        auto GetAudioManager = [manager]() -> AudioManager& { return *manager; };
        FMOD::DSP_DESCRIPTION dspdesc;
        // Callbacks and settings not filled in below must be null or zero.
        std::memset(&dspdesc, 0, sizeof dspdesc);
        dspdesc.read = &AudioCustomFilter::ReadCallback;
        dspdesc.userdata = this;
        CUSTOM_FILTER_CHECK(GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP));
        // A new DSP starts bypassed, so the script isn't called until SetBypass or
        // RestoreAllAfterKitInit switches it on.
        if (m_DSP != nullptr)
            m_DSP->setBypass(true);
    }
    // Kept for ReadCallback, which needs the domain to attach a thread the scripting runtime
    // doesn't know.
    m_Domain = ScriptingDomainGet();
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    // The source playing through this DSP is stopped before the DSP is released.
    if (m_PlayingSource != nullptr)
        m_PlayingSource->Stop(true);
    CUSTOM_FILTER_CHECK(m_DSP->release());
    m_DSP = nullptr;
}

void AudioCustomFilter::SetBypass(bool bypass)
{
    // ReadCallback tests this flag too, so it doesn't depend on the DSP's bypass alone, and it
    // needn't ask the owner.
    m_OwnerEnabled.store(!bypass, std::memory_order_relaxed);
    if (m_DSP != nullptr)
        m_DSP->setBypass(bypass);
}

AudioCustomFilter* AudioCustomFilter::FromDSP(FMOD::DSP* dsp)
{
    void* userData = nullptr;
    if (dsp == nullptr || dsp->getUserData(&userData) != FMOD::OK || userData == nullptr)
        return nullptr;
    // The user data may belong to some other DSP, so it is only compared with live filters and
    // never dereferenced. The filter must also still hold this very DSP.
    for (AudioCustomFilter* f : LiveFilters())
        if (f == userData && f->m_DSP == dsp)
            return f;
    return nullptr;
}

void AudioCustomFilter::ReleaseAllForKitClose()
{
    for (AudioCustomFilter* f : LiveFilters())
    {
        if (f->m_DSP == nullptr)
            continue;
        bool bypass = true;
        // If the state can't be read, nothing counts as saved and the owner's enabled state
        // decides on restoring.
        f->m_HasSavedBypass = f->m_DSP->getBypass(&bypass) == FMOD::OK;
        f->m_SavedBypassState = bypass;
        f->m_DSP->release();
        f->m_DSP = nullptr;
    }
}

void AudioCustomFilter::RestoreAllAfterKitInit()
{
    for (AudioCustomFilter* f : LiveFilters())
    {
        if (f->m_DSP != nullptr)
            continue;
        f->Init();
        // The kit may still be unavailable. The saved state is cleared only after it has been
        // applied, so a later call can still use it.
        if (f->m_DSP == nullptr)
            continue;
        // Without a saved state the owner's enabled state decides.
        const bool bypass = f->m_HasSavedBypass ? f->m_SavedBypassState : !(f->m_Owner != nullptr && f->m_Owner->GetEnabled());
        f->m_DSP->setBypass(bypass);
        f->m_HasSavedBypass = false;
    }
}

// The kit has filled `out` with `in` before this runs, so every early
// return passes the block through.
FMOD::RESULT AudioCustomFilter::ReadCallback(FMOD::DSP_STATE* state, float* in, float* out, unsigned length, int inChannels,
                                             int outChannels)
{
    void* userData = nullptr;
    if (state->instance->getUserData(&userData) != FMOD::OK || userData == nullptr)
        return FMOD::OK;
    auto* filter = static_cast<AudioCustomFilter*>(userData);
    if (!filter->m_OwnerEnabled.load(std::memory_order_relaxed))
        return FMOD::OK;
    filter->m_InCallback.store(true, std::memory_order_relaxed);
    ScriptingThreadPtr attached = nullptr;
    bool canCall = true;
    // Only a thread attached here is detached at the end; one the runtime already knew stays
    // attached.
    if (!CurrentThreadIsMainThread() && ScriptingThreadCurrent() == nullptr)
    {
        attached = g_Attach(filter->m_Domain);
        // Managed code cannot run on a thread the runtime refused.
        canCall = attached != nullptr;
    }
    AudioManager* manager = GetAudioManager();
    if (canCall && manager != nullptr && inChannels > 0)
    {
        ScriptSampleBufferPool& pool = manager->GetScriptSampleBufferPool();
        // Held until the result has been copied out, because the array comes from the pool and
        // another holder of the lock could overwrite it.
        Mutex::AutoLock lock(pool.GetFilterLock());
        // Samples, not frames: 1024 frames of 2 channels make 2048 floats.
        const int32_t n = int32_t(length) * inChannels;
        ScriptingArrayPtr array = pool.GetFilterBuffer(n);
        ScriptingObjectPtr instance = filter->m_Owner != nullptr ? filter->m_Owner->GetInstance() : nullptr;
        ScriptingMethodPtr method =
            filter->m_Owner != nullptr ? filter->m_Owner->GetMethod(kSlotOnAudioFilterRead).method : nullptr;
        if (array != nullptr && instance != nullptr && method != nullptr)
        {
            float* data = static_cast<float*>(ScriptingArrayElementAddress(array, 0, sizeof(float)));
            std::memcpy(data, in, size_t(n) * sizeof(float));
            ScriptingInvocation invocation(instance, method);
            invocation.AddArray(array);
            invocation.AddInt(inChannels);
            invocation.objectInstanceIDContextForException = filter->m_OwnerInstanceID;
            ScriptingObjectPtr exception = nullptr;
            invocation.Invoke(&exception);
            // After an exception the block passes through as the kit filled it.
            if (exception == nullptr)
            {
                // The copy is limited to what `out` can hold. With 1024 frames, 2 channels in and
                // 1 out, 1024 of the 2048 floats are copied; with 6 out all 2048 are, and the rest
                // of `out` stays as the kit filled it.
                const size_t room = size_t(length) * size_t(std::max(outChannels, 0));
                std::memcpy(out, data, std::min(size_t(n), room) * sizeof(float));
            }
        }
    }
    filter->m_InCallback.store(false, std::memory_order_relaxed);
    if (attached != nullptr)
        ScriptingThreadDetach(attached);
    return FMOD::OK;
}
