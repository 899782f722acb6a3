#pragma once

// The audio filter of a script behaviour whose script defines
// "OnAudioFilterRead": a kit unit whose read callback hands each mixed block
// to the script as a managed float array on the kit's mixer thread and
// passes the array on as its output. Created and deleted through IAudio on
// behalf of the behaviour, which keeps the pointer; a source on the same
// game object puts the unit into its wet group (or plays it), a listener on
// "FX_IgnoreVol". Main thread, but for the read callback.

#include <atomic>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "platform/audio/AudioKit.h"

class MonoBehaviour;
class AudioSource;
class AudioListener;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* owner);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    void Init();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    void Cleanup();
    // The owner's enable and disable (through IAudio::SetDSPBypass).
    void SetBypass(bool bypass);
    bool IsInCallback() const { return m_InCallback.load(std::memory_order_relaxed); }
    MonoBehaviour* GetOwner() const { return m_Owner; }

    static FMOD::RESULT ReadCallback(FMOD::DSP_STATE* state, float* in, float* out, unsigned length, int inChannels,
                                     int outChannels);
    // The filter whose unit this is, or null.
    static AudioCustomFilter* FromDSP(FMOD::DSP* dsp);

    // Around a kit close: every filter's unit goes with the system, its
    // bypass kept; after the new system starts the units come back.
    static void ReleaseAllForKitClose();
    static void RestoreAllAfterKitInit();

    // Test seam: how the mixer thread attaches to the runtime.
    typedef ScriptingThreadPtr (*ThreadAttachFunction)(ScriptingDomainPtr domain);
    static void SetThreadAttachForTests(ThreadAttachFunction attach);

    AudioSource* m_PlayingSource = nullptr;
    AudioListener* m_OwningListener = nullptr;

private:
    ScriptingDomainPtr m_Domain = nullptr;
    FMOD::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Owner = nullptr;
    int32_t m_OwnerInstanceID = 0;
    std::atomic<bool> m_InCallback{false};
    // Mirrors the owner's enabled state for the mixer thread.
    std::atomic<bool> m_OwnerEnabled{false};
    bool m_SavedBypassState = false;
    bool m_HasSavedBypass = false;
};
