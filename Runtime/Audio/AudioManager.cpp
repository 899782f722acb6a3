/*
 * Owns the audio kit's system object and drives it from project settings to sound. ApplySettings
 * builds the system on first need, or closes and rebuilds it when a setting that shapes the output
 * has changed, then sets volumes and rolloff. Mixers, zones, listeners and sources sit in linked
 * lists that Update and FixedUpdate walk in a set order. Device changes raise flags inside the
 * kit's callback, and Update acts on them after the kit's own update. Closing runs from the kit's
 * users down to the kit itself, so CloseSystem must come before the system object is released.
 */
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/ScriptSampleBufferPool.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Input/TimeManager.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioScriptingClasses.h"
#include "Runtime/Audio/AudioScriptingServices.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundManager.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
const char* const kSourceFile = "Runtime/Audio/AudioManager";

// Display flags only, no debug level.
const uint32_t kKitDebugFlags = 0x09000000;

// A failing non-fatal kit call is logged and execution goes on.
#define AUDIO_CHECK(call)                                                                                             \
    do                                                                                                                \
    {                                                                                                                 \
        FMOD::RESULT checkResult_ = (call);                                                                           \
        if (checkResult_ != FMOD::OK)                                                                                 \
            LogErrorF("%s(%d) : Error executing %s (%s)", kSourceFile, __LINE__, #call, FMOD::ErrorString(checkResult_)); \
    } while (0)

// A request for zero bytes becomes one byte, so the kit gets a real block back. Blocks are aligned
// to 16 bytes, and KitRealloc has to keep that same alignment.
void* KitAlloc(unsigned size, uint32_t type)
{
    return ZZ_MALLOC_ALIGNED(AudioKitMemoryLabel(type), size ? size : 1, 16);
}
void* KitRealloc(void* ptr, unsigned size, uint32_t type)
{
    return ReallocateAligned(ptr, size ? size : 1, 16, AudioKitMemoryLabel(type), 0, "", __LINE__);
}
// The label is worked out again from the type, so it matches the one used by KitAlloc as long as
// the kit passes the same type for the block.
void KitFree(void* ptr, uint32_t type)
{
    ZZ_FREE(AudioKitMemoryLabel(type), ptr);
}

AudioManager::ConfigurationHandler g_ConfigurationHandler = nullptr;

// The clips are gathered into a temporary array before the first call, so f runs on a snapshot. It
// must not destroy other clips, since their pointers may still be waiting in the array.
template <class F> void ForEachAudioClip(F&& f)
{
    dynamic_array<Object*> clips(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<AudioClip>(), clips, false);
    for (Object* o : clips)
        f(*static_cast<AudioClip*>(o));
}

// Both ends are inclusive and lo must not exceed hi. With the range 1 to 7, 0 becomes 1 and 9
// becomes 7.
template <class T> T Clamp(T v, T lo, T hi)
{
    return std::min(std::max(v, lo), hi);
}
} // namespace

// The record is created on the first call and lives until the process ends, so it outlasts any one
// manager or kit system. InitializeSystem and Update store into it with relaxed order, so a reader
// can't assume that fields read together come from the same moment.
AudioHostClockRecord& AudioHostClock()
{
    static AudioHostClockRecord record;
    return record;
}

// The low 16 bits pick the label and the upper bits are ignored: 0x00010004 is masked to 4 and
// gives kMemFMODSample. The match is on the whole masked value, so a combination such as 5 falls
// through to kMemFMOD.
MemLabelIdentifier AudioKitMemoryLabel(uint32_t kitMemoryType)
{
    switch (kitMemoryType & 0xFFFF)
    {
    case 1:
    case 2: return kMemFMODStream;
    case 4: return kMemFMODSample;
    case 8: return kMemFMODExtraDSP;
    default: return kMemFMOD;
    }
}

AudioManager::AudioManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
}

// Adding at the back keeps the order of registration, which Update follows when it runs the
// mixers.
void AudioManager::AddMixer(AudioMixer* mixer)
{
    m_Mixers.PushBack(mixer->m_MixerNode);
}

// Created on first use with a double-checked lock. Once the pool exists, callers take the first
// load and skip the mutex; of several threads arriving before that, one creates it and the others
// find it on the second load.
ScriptSampleBufferPool& AudioManager::GetScriptSampleBufferPool()
{
    if (ScriptSampleBufferPool* pool = m_ScriptSampleBuffers.load(std::memory_order_acquire))
        return *pool;
    Mutex::AutoLock lock(m_ScriptSampleBuffersCreation);
    if (ScriptSampleBufferPool* pool = m_ScriptSampleBuffers.load(std::memory_order_acquire))
        return *pool;
    auto* pool = new ScriptSampleBufferPool;
    // Allocate has to finish before the pointer is stored. The release store pairs with the
    // acquire load above, so a thread that skips the lock sees a pool whose buffers are already
    // there.
    pool->Allocate();
    m_ScriptSampleBuffers.store(pool, std::memory_order_release);
    return *pool;
}

AudioManager::~AudioManager()
{
    CleanupOnDestroy();
    // Clips destroyed after us must not find a dead manager in the slot.
    if (GetManagerIfExists(kManagerAudioManager) == this)
        SetManagerInSlot(kManagerAudioManager, nullptr);
}

// Also called by the destructor, so it may run twice. The system pointer and the pool pointer are
// cleared as they are freed, and a second pass skips both.
void AudioManager::CleanupOnDestroy()
{
    if (m_FMODSystem != nullptr)
    {
        // The kit's users must let go of their sounds, units and groups while the system still
        // exists, so closing comes before release.
        CloseSystem();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    if (ScriptSampleBufferPool* pool = m_ScriptSampleBuffers.exchange(nullptr))
        delete pool;
    m_Mixers.Clear();
    ClearNativeEffectRegistry(m_NativeEffects);
    GlobalGameManager::CleanupOnDestroy();
}

// Sets the stored settings and leaves a running kit alone; ApplySettings carries them over. Zero
// for the sample rate or the buffer size means that InitializeOutput uses the kit's own value.
void AudioManager::Reset()
{
    GlobalGameManager::Reset();
    m_Volume = 1.f;
    m_RolloffScale = 1.f;
    m_DopplerFactor = 1.f;
    m_DefaultSpeakerMode = 2;
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin = "";
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
    std::memset(m_AuxiliaryDeviceGUID, 0, 16);
    std::memset(m_ActiveOutputDriverGUID, 0, 16);
}

// Brings each numeric setting into the range the rest of the code counts on. It runs after loading
// and again at the start of InitializeOutput, which also catches values set from code in between.
void AudioManager::CheckConsistency()
{
    m_Volume = Clamp(m_Volume, 0.f, 1.f);
    m_RolloffScale = Clamp(m_RolloffScale, 0.f, 10.f);
    m_DopplerFactor = Clamp(m_DopplerFactor, 0.f, 10.f);
    m_DefaultSpeakerMode = Clamp(m_DefaultSpeakerMode, 1, 7);
    m_SampleRate = Clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = Clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = Clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = Clamp(m_RealVoiceCount, 1, 255);
}

// The order of the calls, the Align steps and the name strings make up the stored layout,
// including the names with spaces. Changing any of them affects how existing project data is read.
template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    // The string before this can have any length, so the position is brought back to an aligned
    // one before the flags. The two flags are followed by another Align for the same reason.
    transfer.Align();
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    transfer.Align();
    if (TransferFunction::IsReading())
        CheckConsistency();
}

IMPLEMENT_OBJECT_SERIALIZE(AudioManager)

bool AudioManager::ReportInitResult(FMOD::RESULT result, const char* message)
{
    if (result == FMOD::OK)
        return true;
    m_LastErrorText = FMOD::ErrorString(result);
    m_LastErrorCode = result;
    LogErrorF("%s%s", message, m_LastErrorText.c_str());
    return false;
}

// Gives null when no plug-in is chosen or when none of the registered spatializers bears the
// chosen name. With duplicate names, the first one collected wins.
NativeEffectEntry* AudioManager::FindSpatializerDefinition() const
{
    if (m_SpatializerPlugin.empty())
        return nullptr;
    dynamic_array<NativeEffectEntry*> spatializers(kMemTempAlloc);
    CollectSpatializerEffects(spatializers);
    for (NativeEffectEntry* entry : spatializers)
        if (std::strncmp(entry->record->definition.name, m_SpatializerPlugin.c_str(), sizeof entry->record->definition.name) == 0)
            return entry;
    return nullptr;
}

// Safe settings changes and rebuilds meet here: a first call creates the system, a change to rate,
// buffer size, speaker mode or voice counts resets it, and anything else is applied to the running
// kit. Volume and rolloff are set at the end on both paths, since a rebuilt system has new channel
// groups.
void AudioManager::ApplySettings()
{
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitializeSystem();
        m_ListenerPause = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    // These five values are fixed when the kit is initialised, so a difference in one of them
    // costs a full reset. The comparison is with what was applied last, not with the previous
    // settings.
    const bool same = m_Applied.sampleRate == m_SampleRate && m_Applied.dspBufferSize == m_DSPBufferSize &&
                      m_Applied.speakerMode == m_DefaultSpeakerMode && m_Applied.virtualVoices == m_VirtualVoiceCount &&
                      m_Applied.realVoices == m_RealVoiceCount;
    if (same)
    {
        if (m_Applied.virtualizeEffects != m_VirtualizeEffects)
        {
            // Effect virtualization needs no rebuild. The new value is recorded and the playing
            // sources are told to work out again which of their effects are active.
            m_Applied.virtualizeEffects = m_VirtualizeEffects;
            m_PlayingSources.ForEach([](AudioSource* source) { source->UpdateEffectActivity(true); });
        }
    }
    else
    {
        ResetSystem();
        // ResetSystem may end with no system at all, because InitializeSystem releases it when the
        // output can't be opened.
        if (m_FMODSystem == nullptr)
            return;
    }
    // The volume goes to the two "UseVol" groups, so sounds placed directly in the "IgnoreVol"
    // groups keep their level. The null checks matter because InitializeSystem can stop before the
    // groups are made while the system object stays.
    m_AppliedVolume = m_Volume;
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        AUDIO_CHECK(m_ChannelGroup_FX_UseVolume->setVolume(m_AppliedVolume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        AUDIO_CHECK(m_ChannelGroup_NoFX_UseVolume->setVolume(m_AppliedVolume));
    // The engine computes doppler itself.
    AUDIO_CHECK(m_FMODSystem->set3DSettings(0.f, 1.f, m_RolloffScale));
}

// Brings up the whole kit in dependency order: system object, output, master group, clock record,
// tick unit, channel groups, sound manager, and then the script filters that need all of these. It
// serves both the first start and the restart in ResetSystem, and returns false at the first step
// that can't be done without.
bool AudioManager::InitializeSystem()
{
    if (m_DisableAudio)
        return false;
    uint32_t debugFlags = 0;
    if (FMOD::Debug_GetLevel(&debugFlags) == FMOD::OK && debugFlags != kKitDebugFlags &&
        FMOD::Debug_SetLevel(kKitDebugFlags) == FMOD::ERR_UNSUPPORTED)
        LogErrorF("%s", "This version of FMOD does not support debug output. Please rebuild Zazav with the Debug (-D postfixed) "
                        "version of the FMOD libraries, or turn off the FMOD logging switches.");
    // After a reset the system object is still there, closed but not released, so creation and the
    // file routines are skipped. The memory routines have to be set before System_Create, which
    // already allocates.
    if (m_FMODSystem == nullptr)
    {
        // Refused while another kit system lives (tests); the kit then keeps
        // the routines it has.
        FMOD::Memory_Initialize(&KitAlloc, &KitRealloc, &KitFree);
        if (!ReportInitResult(FMOD::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        AUDIO_CHECK(m_FMODSystem->setFileSystem(&AudioKitFileOpen, &AudioKitFileClose, &AudioKitFileRead, &AudioKitFileSeek, -1));
    }
    unsigned version = 0;
    AUDIO_CHECK(m_FMODSystem->getVersion(&version));
    if (!ReportInitResult(m_FMODSystem->setStreamBufferSize(64000, FMOD::TIMEUNIT_PCMBYTES), "FMOD failed to initialize ... "))
        return false;
    if (!ReportInitResult(m_FMODSystem->setCallback(&AudioManager::OnDeviceListChanged), "FMOD failed to setup system callbacks ... "))
        return false;
    // A failed output ends differently from the other failures: the system is closed and released,
    // and m_DisableAudio makes later calls to ApplySettings and InitializeSystem return at once.
    // CloseSystem can run this early because it checks for groups, units and a sound manager that
    // don't exist yet.
    if (!InitializeOutput())
    {
        CloseSystem();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
        m_DisableAudio = true; // audio stays off until the process ends
        return false;
    }
    if (!ReportInitResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), "FMOD failed to setup channel groups ... "))
        return false;

    // The kit may settle on another rate or buffer length than the one asked for, so both are read
    // back after init before they are published.
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned length = 0;
    m_FMODSystem->getDSPBufferSize(&length, nullptr);
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    AudioHostClockRecord& clock = AudioHostClock();
    clock.outputSampleRate.store(uint32_t(rate), std::memory_order_relaxed);
    clock.dspBufferLength.store(length, std::memory_order_relaxed);
    clock.dspTick.store((uint64_t(hi) << 32) | lo, std::memory_order_relaxed);

    // The tick counter runs through the native effect host like any plug-in;
    // the unit keeps its own reference to the definition record.
    {
        NativeEffectEntry master(GetMasterDSPDefinition());
        m_MasterDSP = CreateNativeEffectDSP(master, m_FMODSystem, nullptr, nullptr);
    }
    // A missing unit comes with no result code of its own, so it is reported as a memory error to
    // go through the same logging and error fields as the other steps.
    if (!ReportInitResult(m_MasterDSP != nullptr ? FMOD::OK : FMOD::ERR_MEMORY, "FMOD failed to setup channel groups ... "))
        return false;
    AUDIO_CHECK(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

    // Two branches hang below the master group: "FX_IgnoreVol" holds "FX_UseVol", and
    // "NoFX_IgnoreVol" holds "NoFX_UseVol". Listener filters sit on "FX_IgnoreVol", so they also
    // process what comes up from "FX_UseVol" but leave the NoFX branch untouched. The chain stops
    // at the first failure; groups made by then remain in their members until CloseSystem releases
    // them.
    const char* const kFailed = "FMOD failed to setup channel groups ... ";
    if (!ReportInitResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), kFailed) ||
        !ReportInitResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), kFailed) ||
        !ReportInitResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), kFailed) ||
        !ReportInitResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), kFailed) ||
        !ReportInitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kFailed) ||
        !ReportInitResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kFailed) ||
        !ReportInitResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kFailed) ||
        !ReportInitResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), kFailed))
        return false;

    // The speaker mode is carried over because InitializeOutput may have lowered it to suit the
    // driver; the other values are taken from the settings.
    m_Applied = {m_Applied.speakerMode, m_SampleRate, m_DSPBufferSize, m_VirtualVoiceCount, m_RealVoiceCount, m_VirtualizeEffects};
    if (m_SoundManager == nullptr)
        m_SoundManager = AudioNew<SoundManager>();
    // The buffer length or channel counts may have changed with the system.
    if (ScriptSampleBufferPool* pool = GetScriptSampleBufferPoolIfExists())
        pool->Allocate();
    AudioCustomFilter::RestoreAllAfterKitInit();
    return true;
}

// Chooses driver, speaker mode, buffer size, format and voice counts, then opens the output. The
// kit takes these settings before init, so a new one belongs above that call.
bool AudioManager::InitializeOutput()
{
    CheckConsistency();
    int drivers = 0;
    FMOD::RESULT r = m_FMODSystem->getNumDrivers(&drivers);
    if (r != FMOD::OK)
        ReportInitResult(r, "FMOD failed to get number of drivers ... ");
    // With no usable driver the kit runs on its silent output, so the rest of the audio code still
    // has a working system and an advancing setup to talk to.
    if (r != FMOD::OK || drivers == 0 || m_DisableAudio)
    {
        if (!ReportInitResult(m_FMODSystem->setOutput(FMOD::OUTPUTTYPE_NOSOUND), "FMOD failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    FMOD::SPEAKERMODE driverMode = FMOD::SPEAKERMODE_STEREO;
    if (drivers > 0 &&
        !ReportInitResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, nullptr, nullptr, &driverMode), "FMOD failed to get driver capabilities ... "))
        return false;
    m_DriverSpeakerMode = driverMode;

    // A driver mode with a lower number than the wanted one replaces it: wanted 6 with driver 2
    // applies 2, while wanted 2 with driver 6 stays 2. The value 7 is exempt and is passed on as
    // it is.
    m_Applied = {m_DefaultSpeakerMode, m_SampleRate, m_DSPBufferSize, m_VirtualVoiceCount, m_RealVoiceCount, m_VirtualizeEffects};
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != 7)
        m_Applied.speakerMode = m_DriverSpeakerMode;

    if (m_FMODSystem->setSpeakerMode(FMOD::SPEAKERMODE(m_Applied.speakerMode)) != FMOD::OK)
    {
        LogWarningF("%s", "FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        if (!ReportInitResult(m_FMODSystem->setSpeakerMode(FMOD::SPEAKERMODE_STEREO), "FMOD failed to set speaker mode ... "))
            return false;
    }

    // The kit's own buffer length is read once, before this code first overrides it. If it was
    // 1024 and the project goes from 256 back to 0, the saved 1024 is used; asking the kit again
    // at that point could return 256.
    int buffers = 4;
    if (m_KitDefaultDSPBufferLength == 0)
        m_FMODSystem->getDSPBufferSize(&m_KitDefaultDSPBufferLength, nullptr);
    if (!ReportInitResult(m_FMODSystem->getDSPBufferSize(nullptr, &buffers), "FMOD failed to get number of DSP buffers"))
        return false;
    const unsigned length = m_DSPBufferSize != 0 ? unsigned(m_DSPBufferSize) : m_KitDefaultDSPBufferLength;
    if (!ReportInitResult(m_FMODSystem->setDSPBufferSize(length, buffers), "FMOD failed to set DSP Buffer size ... "))
        return false;

    int kitRate = 0, format = 0, resampler = 0;
    if (!ReportInitResult(m_FMODSystem->getSoftwareFormat(&kitRate, &format, nullptr, nullptr, &resampler, nullptr), "FMOD failed to get driver capabilities ... "))
        return false;
    // A setting of 0 takes the kit's current rate. If the kit rejects the requested rate as
    // invalid, a second try uses its own rate, so an odd project value doesn't cost the user all
    // sound.
    r = m_FMODSystem->setSoftwareFormat(m_Applied.sampleRate != 0 ? m_Applied.sampleRate : kitRate, format, 0, 8, resampler);
    if (r == FMOD::ERR_INVALID_PARAM)
        r = m_FMODSystem->setSoftwareFormat(kitRate, format, 0, 8, resampler);
    if (!ReportInitResult(r, "FMOD failed to get driver capabilities ... "))
        return false;
    if (!ReportInitResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;

    // When the real device can't be opened, a second try uses the silent output. The result
    // reported to the caller is that of the last attempt.
    r = m_FMODSystem->init(m_VirtualVoiceCount, 0, nullptr);
    if (r != FMOD::OK)
    {
        LogErrorF("%s", "FMOD failed to initialize the output device, attempting to initialize the null output.");
        m_FMODSystem->setOutput(FMOD::OUTPUTTYPE_NOSOUND);
        r = m_FMODSystem->init(m_VirtualVoiceCount, 0, nullptr);
    }
    return ReportInitResult(r, "FMOD failed to initialize ... ");
}

// Takes everything off the kit but keeps the system object, so ResetSystem can initialise it again
// and CleanupOnDestroy can release it. Mixers, zones, sources and filters are found by type rather
// than through the manager's lists, since objects outside those lists can hold kit units too.
void AudioManager::CloseSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    // Every mixer, registered or not, builds its runtime again on next use.
    {
        dynamic_array<Object*> mixers(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<AudioMixer>(), mixers, false);
        for (Object* o : mixers)
            static_cast<AudioMixer*>(o)->ReleaseRuntime();
    }
    m_Listeners.ForEach([](AudioListener* listener) { listener->ReleaseFilterDSPs(); });
    {
        dynamic_array<Object*> zones(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<AudioReverbZone>(), zones, false);
        for (Object* o : zones)
            static_cast<AudioReverbZone*>(o)->ReleaseReverb();
    }
    {
        dynamic_array<Object*> sources(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<AudioSource>(), sources, false);
        for (Object* o : sources)
            static_cast<AudioSource*>(o)->ReleaseKitObjects();
        // Filters make their units again at their next use.
        dynamic_array<Object*> filters(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<AudioFilter>(), filters, false);
        for (Object* o : filters)
            static_cast<AudioFilter*>(o)->MainThreadCleanup();
        AudioCustomFilter::ReleaseAllForKitClose();
    }
    // The list holds the addresses of the members, so each pointer is cleared as its group is
    // released. A later close, or a close after a partial start, then passes over it.
    for (FMOD::ChannelGroup** g : {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume, &m_ChannelGroup_FX_UseVolume,
                                   &m_ChannelGroup_NoFX_UseVolume})
    {
        if (*g != nullptr)
            (*g)->release();
        *g = nullptr;
    }
    if (m_MasterDSP != nullptr)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
    // The master group belongs to the kit, so its pointer is dropped without a release.
    m_ChannelGroup_FMODMaster = nullptr;
    // Clips let go of their sounds before the manager that owns them goes.
    if (m_SoundManager != nullptr)
    {
        ForEachAudioClip([](AudioClip& clip) { clip.ReleaseSound(); });
        // m_SoundManager keeps its value until the delete is done, so code that runs during the
        // delete still finds the manager through it.
        SoundManager* sounds = m_SoundManager;
        AudioDelete(sounds);
        m_SoundManager = nullptr;
    }
    m_FMODSystem->close();
}

// Restarts the kit with the current settings. Clips are restored first, then zones and listener
// filters, and the configuration event goes out last so that handlers meet the rebuilt state.
void AudioManager::ResetSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseSystem();
    InitializeSystem();
    // Clips stored in files are read again, which reopens their sounds.
    // Sources, listeners and script filters are restored here once they
    // can be.
    ForEachAudioClip([](AudioClip& clip) { clip.RestoreFromDisk(); });
    m_ReverbZones.ForEach([](AudioReverbZone* zone) { zone->Init(); });
    m_Listeners.ForEach([](AudioListener* listener) { listener->ApplyFilters(); });
    // m_DeviceWasChanged is left as it is, so a reset caused by a settings change reports false
    // unless a device change was already waiting to be sent.
    m_ConfigurationChangedPending = true;
    SendConfigurationChanged();
}

// Runs one frame of audio. The order counts: mixers and zones, then due starts, then listeners,
// then playing sources, and the kit's update last so that it picks up everything set in this
// frame.
void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    // Mixers first, the longest registered first; mode 0 follows game time.
    if (const TimeManager* time = GetTimeManagerPtr())
        m_Mixers.ForEach([time](AudioMixer* mixer) {
            mixer->UpdateMixer(mixer->m_UpdateMode != 0 ? time->GetUnscaledDeltaTime() : time->GetDeltaTime());
        });
    m_ReverbZones.ForEach([](AudioReverbZone* zone) { zone->Update(); });
    // Started sources join the playing list here, so they also get their first Update further down
    // in this same frame.
    StartScheduledSources();
    m_Listeners.ForEach([](AudioListener* listener) { listener->Update(); });
    m_PlayingSources.ForEach([](AudioSource* source) { source->Update(); });
    AudioHostClockRecord& clock = AudioHostClock();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    clock.outputSampleRate.store(uint32_t(rate), std::memory_order_relaxed);
    // Bit 0 is set from the first update on, and bit 1 follows the player's pause state. Other
    // bits in the record are kept.
    uint32_t flags = clock.stateFlags.load(std::memory_order_relaxed) | 1u;
    flags = GetPlayerPauseState() != 0 ? flags | 2u : flags & ~2u;
    clock.stateFlags.store(flags, std::memory_order_relaxed);
    AUDIO_CHECK(m_FMODSystem->update());
    // The device callback merely asks for a reset, because closing the kit from inside one of its
    // own callbacks would pull it away beneath the running call. The flag is cleared first, so a
    // request made during the reset is kept for the next frame.
    if (m_ResetRequested)
    {
        m_ResetRequested = false;
        ResetSystem();
    }
    // Sends what a device switch has left pending. After a reset the event has normally gone out
    // already, and the cleared flag turns this into a no-op.
    SendConfigurationChanged();
}

void AudioManager::SetListenerPause(bool pause)
{
    if (m_ListenerPause == pause)
        return;
    m_ListenerPause = pause;
    UpdatePauseState();
}

void AudioManager::SetApplicationPause(bool pause)
{
    if (m_ApplicationPause == pause)
        return;
    m_ApplicationPause = pause;
    UpdatePauseState();
}

// Joins the two 32-bit halves into one count of samples: hi 1 and lo 5 give 4294967301. Without a
// system the result is 0.
uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned hi = 0, lo = 0;
    m_FMODSystem->getDSPClock(&hi, &lo);
    return (uint64_t(hi) << 32) | lo;
}

// Keeps the total of clock ticks spent paused, which StartScheduledSources adds to absolute start
// times. A pause that starts at tick 1000 and ends at 5000 adds 4000. m_PauseRunning keeps a
// second pause request from moving the start of a period that is already running.
void AudioManager::UpdatePauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t now = GetDSPClock();
    if (IsPausedFor())
    {
        if (!m_PauseRunning)
        {
            m_PauseStartClock = now;
            m_PauseRunning = true;
        }
    }
    else if (m_PauseRunning)
    {
        // Only a finished pause period counts.
        m_PausedDSPTicks += now - m_PauseStartClock;
        m_PauseStartClock = 0;
        m_PauseRunning = false;
    }
    m_PlayingSources.ForEach([](AudioSource* source) { source->UpdatePauseState(); });
}

// Listeners go before sources, as in Update, so the sources are handled after the listeners have
// taken their step.
void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    m_Listeners.ForEach([](AudioListener* listener) { listener->FixedUpdate(); });
    m_PlayingSources.ForEach([](AudioSource* source) { source->FixedUpdate(); });
}

void AudioManager::AddReverbZone(AudioReverbZone* zone)
{
    m_ReverbZones.PushBack(zone->m_ZoneNode);
}

// Follows the master group's head unit to its output, then to its first input and that unit's
// first input, and leaves at the first missing link. It changes no connections.
void AudioManager::RerouteSFXReverb()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    AUDIO_CHECK(m_FMODSystem->update());
    FMOD::DSP* dspMaster = nullptr;
    FMOD::DSP* dspMasterParent = nullptr;
    FMOD::DSP* dspTarget = nullptr;
    AUDIO_CHECK(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    if (dspMaster == nullptr)
        return;
    AUDIO_CHECK(dspMaster->getOutput(0, &dspMasterParent, nullptr));
    if (dspMasterParent == nullptr)
        return;
    AUDIO_CHECK(dspMaster->getInput(0, &dspTarget, nullptr));
    if (dspTarget == nullptr)
        return;
    AUDIO_CHECK(dspTarget->getInput(0, &dspTarget, nullptr));
    if (dspTarget == nullptr)
        return;
    // This kit's master head feeds the output itself, so the walk ends
    // above before a reverb unit would need moving.
}

void AudioManager::AddListener(AudioListener* listener)
{
    m_Listeners.PushBack(listener->m_ListenerNode);
}

// Scheduling again replaces the earlier time and moves the source to the back of the queue. A
// positive time is absolute, a negative one is a delay, and 0 starts without a set clock, as
// StartScheduledSources reads it.
void AudioManager::ScheduleSource(AudioSource* source, double time)
{
    source->m_PendingNode.Unlink();
    source->m_StartTime = time;
    m_PendingSources.PushBack(source->m_PendingNode);
}

// A source that is already playing keeps its place in the list, unlike in StartScheduledSources,
// which moves it to the end.
void AudioManager::AddPlayingSource(AudioSource* source)
{
    if (!source->m_PlayingNode.IsLinked())
        m_PlayingSources.PushBack(source->m_PlayingNode);
}

void AudioManager::RemoveSource(AudioSource* source)
{
    source->m_PendingNode.Unlink();
    source->m_PlayingNode.Unlink();
}

// Cancels a waiting start and leaves the playing list alone, so a source that is already sounding
// goes on.
void AudioManager::RemoveScheduledSource(AudioSource* source)
{
    source->m_PendingNode.Unlink();
}

bool AudioManager::IsSourcePending(const AudioSource* source) const
{
    return source->m_PendingNode.IsLinked();
}

bool AudioManager::IsSourcePlaying(const AudioSource* source) const
{
    return source->m_PlayingNode.IsLinked();
}

// Empties the whole queue, including starts that lie in the future: those sources are handed to
// the kit now with a start clock, and the kit holds them until that tick.
void AudioManager::StartScheduledSources()
{
    if (m_PendingSources.Empty())
        return;
    const uint64_t now = GetDSPClock();
    m_PendingSources.ForEach([&](AudioSource* source) {
        source->m_PendingNode.Unlink();
        const double t = source->m_StartTime;
        if (t != 0.0 && m_FMODSystem != nullptr)
        {
            int rate = 0;
            m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
            // At a rate of 48000, a time of 2.0 with 1000 paused ticks gives 97000, so pauses push
            // absolute times back. A time of -0.5 gives now + 24000, counted from the present
            // clock and therefore without the paused ticks.
            const uint64_t start = t > 0.0 ? uint64_t(t * double(rate)) + m_PausedDSPTicks : uint64_t(-t * double(rate)) + now;
            source->SetScheduledStartClock(start);
        }
        // Moved to the newest end of the playing list.
        source->m_PlayingNode.Unlink();
        m_PlayingSources.PushBack(source->m_PlayingNode);
        // The start clock is set before the channels are updated, and the pause state comes after
        // them, so a source started during a pause is brought in line with it.
        source->UpdateChannels();
        source->UpdatePauseState();
    });
}

void AudioManager::SetConfigurationHandler(ConfigurationHandler handler)
{
    g_ConfigurationHandler = handler;
}

// Tells the native handler first and then the script side that the configuration has changed. It
// does nothing unless a change is pending, so it can be called every frame.
void AudioManager::SendConfigurationChanged()
{
    if (!m_ConfigurationChangedPending)
        return;
    const bool deviceWasChanged = m_DeviceWasChanged;
    // Both flags are cleared before the handlers run. A handler that changes the configuration
    // again raises a new event instead of having its flag wiped afterwards.
    m_ConfigurationChangedPending = false;
    m_DeviceWasChanged = false;
    // Handlers may reset the audio and land here again. Depths 0 and 1 deliver the event; a third
    // nested call finds depth 2 and just logs, which ends the loop. The counter goes up in both
    // cases, so the decrement at the end must be reached on both paths.
    if (m_ConfigurationEventDepth++ < 2)
    {
        if (g_ConfigurationHandler != nullptr)
            g_ConfigurationHandler(deviceWasChanged);
        if (GetMonoManagerIfExists() != nullptr && ScriptingDomainGet() != nullptr)
            if (ScriptingMethodPtr method = GetAudioScriptingClasses().invokeOnAudioConfigurationChanged)
            {
                ScriptingInvocation invocation(method);
                invocation.AddBoolean(deviceWasChanged);
                invocation.Invoke(); // an exception is logged there
            }
    }
    else
        LogErrorF("%s", "It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have "
                        "been aborted after two recursions. Use the deviceWasChanged argument to only call "
                        "AudioSettings.SetConfiguration in response to device changes.");
    --m_ConfigurationEventDepth;
}

// Called by the kit, so it does little: it tries to switch drivers and leaves flags for Update,
// which sends the event or resets the system later.
FMOD::RESULT AudioManager::OnDeviceListChanged(FMOD::System* system, FMOD::SYSTEM_CALLBACKTYPE type, void*, void* data2)
{
    if (int(type) == 7)
        return data2 != nullptr ? FMOD::ERR_INVALID_PARAM : FMOD::OK;
    if (type != FMOD::SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        return FMOD::OK;
    int drivers = 0;
    if (FMOD::RESULT r = system->getNumDrivers(&drivers); r != FMOD::OK)
        return r;
    // With no driver left there is nothing to switch to, so the present output stays until another
    // list change arrives.
    if (drivers == 0)
        return FMOD::OK;
    AudioManager* m = GetAudioManager();
    if (m == nullptr)
        return FMOD::OK;
    // Driver numbers can shift when the list changes, so the chosen device is looked up again by
    // its stored GUID.
    if (m->SetActiveOutputDriver(m->m_ActiveOutputDriverGUID))
    {
        m->m_ConfigurationChangedPending = true;
        m->m_DeviceWasChanged = true;
    }
    else
    {
        LogWarningF("Default audio device was changed, but the audio system failed to initialize it (%s). Attempting to "
                    "reset sound system.",
                    FMOD::ErrorString(FMOD::OK));
        m->m_ResetRequested = true;
    }
    return FMOD::OK;
}

int AudioManager::GetNumOutputDrivers()
{
    int numDrivers = 0;
    if (m_FMODSystem == nullptr)
        return 0;
    FMOD::RESULT r = m_FMODSystem->getNumDrivers (&numDrivers);
    if (r != FMOD::OK)
    {
        LogErrorF("%s(%d) : Error executing %s (%s)", kSourceFile, __LINE__, "m_FMODSystem->getNumDrivers (&numDrivers)",
                  FMOD::ErrorString(r));
        return 0;
    }
    return numDrivers;
}

// Switches output to the driver with the given GUID; a null or all-zero GUID selects driver 0.
// Returns true without raising an event if that driver is already current, and false if no driver
// matches or the switch fails.
bool AudioManager::SetActiveOutputDriver(const uint8_t* guid16)
{
    if (m_FMODSystem == nullptr)
        return false;
    static const uint8_t kZero[16] = {};
    if (guid16 == nullptr || std::memcmp(guid16, kZero, 16) == 0)
    {
        std::memset(m_ActiveOutputDriverGUID, 0, 16);
        return m_FMODSystem->setDriver(0) == FMOD::OK;
    }
    uint8_t wanted[16];
    std::memcpy(wanted, guid16, 16); // the argument may be our own stored GUID
    int count = 0, current = 0;
    if (m_FMODSystem->getNumDrivers(&count) != FMOD::OK || m_FMODSystem->getDriver(&current) != FMOD::OK)
        return false;
    char name[64];
    FMOD::GUID guid{};
    if (m_FMODSystem->getDriverInfo(current, name, sizeof name, &guid) == FMOD::OK && std::memcmp(guid.bytes, wanted, 16) == 0)
        return true;
    for (int i = 0; i < count; ++i)
    {
        if (m_FMODSystem->getDriverInfo(i, name, sizeof name, &guid) != FMOD::OK || std::memcmp(guid.bytes, wanted, 16) != 0)
            continue;
        FMOD::RESULT r = m_FMODSystem->setDriver(i);
        if (r == FMOD::OK)
        {
            // The flags are raised here and not acted on, so the event goes out with the next
            // SendConfigurationChanged. The stored GUID changes after the kit has accepted the
            // driver, so a failed switch keeps the earlier choice.
            m_ConfigurationChangedPending = true;
            m_DeviceWasChanged = true;
            std::memcpy(m_ActiveOutputDriverGUID, wanted, 16);
            return true;
        }
        // The device was found but couldn't be opened, so the previous driver is put back and the
        // search ends. After other errors the loop goes on to the remaining drivers.
        if (r == FMOD::ERR_OUTPUT_INIT)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

// Null clears the stored GUID. Otherwise 16 bytes are copied, so the caller's buffer need not
// outlive the call.
void AudioManager::SetAuxiliaryDeviceGUID(const uint8_t* guid16)
{
    if (guid16 == nullptr)
        std::memset(m_AuxiliaryDeviceGUID, 0, 16);
    else
        std::memcpy(m_AuxiliaryDeviceGUID, guid16, 16);
}

void AudioManager::RegisterClass()
{
    RegisterObjectClass<AudioManager, GlobalGameManager>("AudioManager", "", 11, false);
}

// The type check covers a slot that holds some other manager, and the result is null then as well
// as when the slot is empty. Callers have to test for null.
AudioManager* GetAudioManager()
{
    GameManager* m = GetManagerIfExists(kManagerAudioManager);
    return m != nullptr && m->Is<AudioManager>() ? static_cast<AudioManager*>(m) : nullptr;
}

// AudioBehaviour is registered ahead of AudioListener, which derives from it. A new class should
// likewise go after its base.
void RegisterAudioClasses()
{
    AudioManager::RegisterClass();
    AudioClip::RegisterClass();
    SampleClip::RegisterClass();
    AudioBehaviour::RegisterClass();
    AudioSource::RegisterClass();
    AudioListener::RegisterClass();
    AudioReverbZone::RegisterClass();
    RegisterAudioFilterClasses();
    RegisterAudioMixerClasses();
    InstallAudioScriptingServices();
}
