/*
 * Keeps the wanted state of one playing sound and carries it over to a kit channel that may not
 * exist yet. Setters store into m_Buffer and either forward at once or mark the value pending;
 * SetFMODChannel attaches the kit channel and replays what is pending, then pushes volume, pitch
 * and pause. The instance's life normally ends in the kit's end callback, which deletes it, so a
 * call that stops the channel can destroy the object it was made on. Handles reach the instance
 * through a shared block that is cut loose on destruction.
 */
#include "Runtime/Audio/sound/SoundChannel.h"

#include <algorithm>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const char* const kSoundChannelFile = "Runtime/Audio/sound/SoundChannel";

// Logs a failure and hands the result back unchanged, so a call can be wrapped without altering
// its flow.
FMOD::RESULT SoundChannelCheck(FMOD::RESULT result, int line, const char* call)
{
    if (result != FMOD::OK)
        LogErrorF("%s(%d) : Error executing %s (%s)", kSoundChannelFile, line, call, FMOD::ErrorString(result));
    return result;
}
// A macro, so that __LINE__ names the place of the call and not this helper.
#define CHANNEL_CHECK(expr, text) SoundChannelCheck((expr), __LINE__, text)

// The way from a channel back to its source. Either hook may be null, in which case the helpers
// below do nothing.
SoundChannelSourceHooks g_SourceHooks;

void RemoveFromSource(AudioSource* source, SoundChannelInstance::SharedData* channel)
{
    if (source != nullptr && g_SourceHooks.removeChannel != nullptr)
        g_SourceHooks.removeChannel(source, channel);
}
void UpdateEffectActivity(AudioSource* source)
{
    if (source != nullptr && g_SourceHooks.updateEffectActivity != nullptr)
        g_SourceHooks.updateEffectActivity(source, false);
}

using PB = SoundChannelInstance::ParameterBuffer;
} // namespace

// Replaces both hooks together; a null member switches that notification off.
void SetSoundChannelSourceHooks(const SoundChannelSourceHooks& hooks)
{
    g_SourceHooks = hooks;
}

// ---- parameter buffer -------------------------------------------------------

void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    // The kDirtyAny bit in dirty is the single gate for both words, so whoever marks a bit in
    // dirty3D must set it too or the value is not replayed.
    if ((dirty & kDirtyAny) == 0)
        return;
    dirty = uint16_t(dirty & ~kDirtyAny);
    // Tests and clears in one go. The bits are gone before the kit is called, so a call that fails
    // here is not repeated by a later Apply.
    auto take = [](uint16_t& word, uint16_t bits) {
        const bool set = (word & bits) != 0;
        word = uint16_t(word & ~bits);
        return set;
    };
    if (take(dirty, kDirtyMute))
        CHANNEL_CHECK(channel->setMute(mute), "channel->setMute(mute)");
    if (take(dirty, kDirtyLoop))
        channel->setMode(loop ? FMOD::LOOP_NORMAL : FMOD::LOOP_OFF);
    if (take(dirty, kDirtyPositionPCM))
        CHANNEL_CHECK(channel->setPosition(position_pcm, FMOD::TIMEUNIT_PCM), "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    // The group bit lives in the 3D word although it has nothing to do with position.
    if (take(dirty3D, kDirty3DGroup))
        CHANNEL_CHECK(channel->setChannelGroup(group), "channel->setChannelGroup(group)");
    if (take(dirty, kDirtyPriority))
        CHANNEL_CHECK(channel->setPriority(priority), "channel->setPriority(priority)");
    if (take(dirty, kDirtyReverb))
        CHANNEL_CHECK(channel->setReverbProperties(&reverbproperties), "channel->setReverbProperties(&reverbproperties)");
    // The two halves of a delay form one clock value and setDelay marks them together, so testing
    // the high half is enough and both bits are cleared.
    if ((dirty & DelayHiBit(FMOD::DELAYTYPE_DSPCLOCK_START)) != 0)
    {
        take(dirty, uint16_t(DelayHiBit(FMOD::DELAYTYPE_DSPCLOCK_START) | DelayLoBit(FMOD::DELAYTYPE_DSPCLOCK_START)));
        CHANNEL_CHECK(channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, delayhi[FMOD::DELAYTYPE_DSPCLOCK_START], delaylo[FMOD::DELAYTYPE_DSPCLOCK_START]),
                      "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])");
    }
    if ((dirty & DelayHiBit(FMOD::DELAYTYPE_DSPCLOCK_END)) != 0)
    {
        take(dirty, uint16_t(DelayHiBit(FMOD::DELAYTYPE_DSPCLOCK_END) | DelayLoBit(FMOD::DELAYTYPE_DSPCLOCK_END)));
        CHANNEL_CHECK(channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_END, delayhi[FMOD::DELAYTYPE_DSPCLOCK_END], delaylo[FMOD::DELAYTYPE_DSPCLOCK_END]),
                      "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])");
    }
    if (take(dirty, kDirtyPan))
        CHANNEL_CHECK(channel->setPan(pan), "channel->setPan(pan)");
    // Position and velocity travel in one kit call, so both bits are taken together and the
    // buffered velocity goes along even if only the position was set.
    if ((dirty3D & kDirty3DPos) != 0)
    {
        take(dirty3D, uint16_t(kDirty3DPos | kDirty3DVel));
        CHANNEL_CHECK(channel->set3DAttributes(&pos, &vel), "channel->set3DAttributes(&pos, &vel)");
    }
    if (take(dirty3D, kDirty3DOrientation))
        CHANNEL_CHECK(channel->set3DConeOrientation(&orientation), "channel->set3DConeOrientation(&orientation)");
    if (take(dirty3D, kDirty3DDoppler))
        CHANNEL_CHECK(channel->set3DDopplerLevel(dopplerlevel), "channel->set3DDopplerLevel(dopplerlevel)");
    if ((dirty3D & kDirty3DMinDist) != 0)
    {
        take(dirty3D, uint16_t(kDirty3DMinDist | kDirty3DMaxDist));
        CHANNEL_CHECK(channel->set3DMinMaxDistance(minDist, maxDist), "channel->set3DMinMaxDistance(minDist, maxDist)");
    }
    if (take(dirty3D, kDirty3DPanLevel))
        CHANNEL_CHECK(channel->set3DPanLevel(panlevel), "channel->set3DPanLevel(panlevel)");
    if (take(dirty3D, kDirty3DSpread))
        CHANNEL_CHECK(channel->set3DSpread(spread), "channel->set3DSpread(spread)");
}

// ---- life -------------------------------------------------------------------

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused) : m_Paused(paused), m_Sound(sound)
{
    CheckMainThread("SoundChannelInstance::SoundChannelInstance(SoundHandle, bool)");
    m_UserData = SoundUserDataGeneric::For(this);
    m_SharedData = AudioNew<SharedData>(this);
    if (SoundManager* manager = GetSoundManager())
        manager->m_AllChannels.PushBack(m_AllChannelsNode);
}

// Undoes the links in an order that leaves nobody pointing at freed memory: first the source, then
// the kit channel, the manager's lists, the shared block and last the sound.
SoundChannelInstance::~SoundChannelInstance()
{
    CheckMainThread("virtual SoundChannelInstance::~SoundChannelInstance()");
    if (m_OwnerSource != nullptr)
    {
        // The owner is cleared before the hook runs, so code reached from the hook sees a channel
        // that no longer has a source.
        AudioSource* source = m_OwnerSource;
        m_OwnerSource = nullptr;
        RemoveFromSource(source, m_SharedData);
    }
    // A kit channel that outlives us (its stop failed) must not call back
    // into freed memory.
    if (m_FMODChannel != nullptr)
        m_FMODChannel->setUserData(NULL);
    // The nodes are members of this object, so a list that still held one would run into freed
    // memory.
    m_PlayingNode.Unlink();
    m_WaitingNode.Unlink();
    m_AllChannelsNode.Unlink();
    SharedData* data = m_SharedData;
    m_SharedData = nullptr;
    // The target is cleared before our reference is dropped, since others may still hold the block
    // and must find no instance behind it.
    data->ClearTarget();
    data->Release(kMemAudio);
    m_Sound.Release();
}

// Allocates with AudioNew, which pairs with the AudioDelete in FMODChannelCallback.
SoundChannel SoundChannel::Create(const SoundHandle& handle, bool paused)
{
    CheckMainThread("static SoundChannel SoundChannel::Create(SoundHandle, bool)");
    return SoundChannel(AudioNew<SoundChannelInstance>(handle, paused));
}

// Looks the instance up on each use. Don't keep the raw pointer across a call such as Stop, which
// can delete the instance.
SoundChannelInstance* SoundChannel::operator->() const
{
    CheckMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    return Get();
}

// ---- setters ----------------------------------------------------------------

// Stores first; without a kit channel marks the value and answers 0.
#define CHANNEL_SETTER(signature, word, bits, store, call, text)                                                      \
    CheckMainThread(signature);                                                                                       \
    store;                                                                                                            \
    if (m_FMODChannel == nullptr)                                                                                     \
    {                                                                                                                 \
        m_Buffer.word = uint16_t(m_Buffer.word | (bits));                                                             \
        m_Buffer.dirty = uint16_t(m_Buffer.dirty | PB::kDirtyAny);                                                    \
        return FMOD::OK;                                                                                              \
    }                                                                                                                 \
    m_Buffer.word = uint16_t(m_Buffer.word & ~(bits));                                                                \
    return CHANNEL_CHECK(call, text)

// Either pointer may be null, and then that half is neither stored nor marked. With a kit channel
// attached, the setter macro clears the pending bits before it forwards, so a later Apply does not
// send the same value again.
FMOD::RESULT SoundChannelInstance::set3DAttributes(const FMOD::VECTOR* pos, const FMOD::VECTOR* vel)
{
    const uint16_t bits = uint16_t((pos != nullptr ? PB::kDirty3DPos : 0) | (vel != nullptr ? PB::kDirty3DVel : 0));
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::set3DAttributes(const FMOD_VECTOR *, const FMOD_VECTOR *)", dirty3D, bits,
                   (pos != nullptr ? void(m_Buffer.pos = *pos) : void(), vel != nullptr ? void(m_Buffer.vel = *vel) : void()),
                   m_FMODChannel->set3DAttributes(pos, vel), "m_FMODChannel->set3DAttributes(pos, vel)");
}

// A null orientation is accepted and changes nothing.
FMOD::RESULT SoundChannelInstance::set3DConeOrientation(const FMOD::VECTOR* orientation)
{
    CheckMainThread("FMOD_RESULT SoundChannelInstance::set3DConeOrientation(FMOD_VECTOR *)");
    if (orientation == nullptr)
        return FMOD::OK;
    m_Buffer.orientation = *orientation;
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.dirty3D = uint16_t(m_Buffer.dirty3D | PB::kDirty3DOrientation);
        m_Buffer.dirty = uint16_t(m_Buffer.dirty | PB::kDirtyAny);
        return FMOD::OK;
    }
    m_Buffer.dirty3D = uint16_t(m_Buffer.dirty3D & ~PB::kDirty3DOrientation);
    // A local copy, so that the caller's const vector is not handed to the kit as a writable one.
    FMOD::VECTOR value = *orientation;
    return CHANNEL_CHECK(m_FMODChannel->set3DConeOrientation(&value), "m_FMODChannel->set3DConeOrientation(orientation)");
}

// This is the kit's own Doppler setting, separate from m_DopplerPitch, which UpdatePitch
// multiplies into the frequency.
FMOD::RESULT SoundChannelInstance::set3DDopplerLevel(float level)
{
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::set3DDopplerLevel(float)", dirty3D, PB::kDirty3DDoppler, m_Buffer.dopplerlevel = level,
                   m_FMODChannel->set3DDopplerLevel(level), "m_FMODChannel->set3DDopplerLevel(dopplerlevel)");
}

FMOD::RESULT SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    // Clamped only on the way to the kit: the buffer keeps what was passed.
    const float m = minDist > 0.f ? minDist : 0.f;
    // Keeps the maximum from falling below the minimum: 5 and 3 go out as 5 and 5, while -1 and 10
    // go out as 0 and 10.
    const float M = m < maxDist ? maxDist : m;
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::set3DMinMaxDistance(float, float)", dirty3D,
                   uint16_t(PB::kDirty3DMinDist | PB::kDirty3DMaxDist), (m_Buffer.minDist = minDist, m_Buffer.maxDist = maxDist),
                   m_FMODChannel->set3DMinMaxDistance(m, M), "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
}

FMOD::RESULT SoundChannelInstance::set3DPanLevel(float level)
{
    // The kit gets a level between 0 and 1, so 1.5 is sent as 1 while the buffer holds 1.5.
    const float clamped = level < 0.f ? 0.f : std::min(level, 1.f);
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::set3DPanLevel(float)", dirty3D, PB::kDirty3DPanLevel, m_Buffer.panlevel = level,
                   m_FMODChannel->set3DPanLevel(clamped), "m_FMODChannel->set3DPanLevel(panlevel)");
}

FMOD::RESULT SoundChannelInstance::set3DSpread(float angle)
{
    // Degrees, limited to a full circle for the kit: 400 is sent as 360 and a negative angle as 0.
    const float clamped = angle < 0.f ? 0.f : std::min(angle, 360.f);
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::set3DSpread(float)", dirty3D, PB::kDirty3DSpread, m_Buffer.spread = angle,
                   m_FMODChannel->set3DSpread(clamped), "m_FMODChannel->set3DSpread(spread)");
}

// Only the pointer is kept, so a group set before the kit channel exists must still be alive when
// the buffer is applied.
FMOD::RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup *)", dirty3D, PB::kDirty3DGroup, m_Buffer.group = group,
                   m_FMODChannel->setChannelGroup(group), "m_FMODChannel->setChannelGroup(group)");
}

// Takes a clock value split into two 32-bit halves, which are stored and marked as a pair.
FMOD::RESULT SoundChannelInstance::setDelay(int type, uint32_t hi, uint32_t lo)
{
    // The type indexes the delay arrays, so it is checked before anything is stored; a bad one is
    // reported to the caller and leaves the buffer as it was.
    if (type < 0 || type > 3)
        return FMOD::ERR_INVALID_PARAM;
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::setDelay(FMOD_DELAYTYPE, unsigned int, unsigned int)", dirty,
                   uint16_t(PB::DelayHiBit(type) | PB::DelayLoBit(type)), (m_Buffer.delayhi[type] = hi, m_Buffer.delaylo[type] = lo),
                   m_FMODChannel->setDelay(FMOD::DELAYTYPE(type), hi, lo), "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
}

FMOD::RESULT SoundChannelInstance::setMute(bool mute)
{
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::setMute(bool)", dirty, PB::kDirtyMute, m_Buffer.mute = mute, m_FMODChannel->setMute(mute),
                   "m_FMODChannel->setMute(mute)");
}

FMOD::RESULT SoundChannelInstance::setPan(float pan)
{
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::setPan(float)", dirty, PB::kDirtyPan, m_Buffer.pan = pan, m_FMODChannel->setPan(pan),
                   "m_FMODChannel->setPan(pan)");
}

FMOD::RESULT SoundChannelInstance::setPriority(int priority)
{
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::setPriority(int)", dirty, PB::kDirtyPriority, m_Buffer.priority = priority,
                   m_FMODChannel->setPriority(priority), "m_FMODChannel->setPriority(priority)");
}

// The structure is copied into the buffer, so the caller's may go away before a kit channel is
// attached. Null changes nothing.
FMOD::RESULT SoundChannelInstance::setReverbProperties(const FMOD::REVERB_CHANNELPROPERTIES* properties)
{
    CheckMainThread("FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES *)");
    if (properties == nullptr)
        return FMOD::OK;
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES *)", dirty, PB::kDirtyReverb,
                   m_Buffer.reverbproperties = *properties, m_FMODChannel->setReverbProperties(properties),
                   "m_FMODChannel->setReverbProperties(reverbproperties)");
}

// Looping is a mode of the kit channel, so the flag is turned into one of two modes, the same way
// as in Apply.
FMOD::RESULT SoundChannelInstance::SetLoop(bool loop)
{
    CHANNEL_SETTER("FMOD_RESULT SoundChannelInstance::SetLoop(bool)", dirty, PB::kDirtyLoop, m_Buffer.loop = loop,
                   m_FMODChannel->setMode(loop ? FMOD::LOOP_NORMAL : FMOD::LOOP_OFF), "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
}

// Does not use the setter macro, because a seek can fail just for coming too early. Success clears
// the pending bit, a kit that is not ready sets it again for Update, and another error is logged
// and the seek dropped. The caller gets OK in all three cases.
FMOD::RESULT SoundChannelInstance::SetPositionPCM(uint32_t samples)
{
    CheckMainThread("FMOD_RESULT SoundChannelInstance::SetPositionPCM(unsigned int)");
    m_Buffer.position_pcm = samples;
    if (m_FMODChannel != nullptr)
    {
        m_Buffer.dirty = uint16_t(m_Buffer.dirty & ~PB::kDirtyPositionPCM);
        FMOD::RESULT result = m_FMODChannel->setPosition(samples, FMOD::TIMEUNIT_PCM);
        if (result == FMOD::OK)
            return FMOD::OK;
        if (result != FMOD::ERR_NOTREADY)
        {
            // The call has already been made; the check serves only to log its result.
            CHANNEL_CHECK(result, "result");
            return FMOD::OK;
        }
    }
    // Not there yet, or the kit was not ready: Update tries again.
    m_Buffer.dirty = uint16_t(m_Buffer.dirty | PB::kDirtyPositionPCM | PB::kDirtyAny);
    return FMOD::OK;
}

// ---- getters ----------------------------------------------------------------

FMOD::RESULT SoundChannelInstance::get3DConeOrientation(FMOD::VECTOR* out)
{
    CheckMainThread("FMOD_RESULT SoundChannelInstance::get3DConeOrientation(FMOD_VECTOR *)");
    if (out == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    *out = m_Buffer.orientation;
    if (m_FMODChannel == nullptr)
        return FMOD::OK;
    FMOD::VECTOR* orientation = out;
    return CHANNEL_CHECK(m_FMODChannel->get3DConeOrientation(orientation), "m_FMODChannel->get3DConeOrientation(orientation)");
}

// Works like get3DConeOrientation: buffered value first, then the kit's if there is a channel.
FMOD::RESULT SoundChannelInstance::getReverbProperties(FMOD::REVERB_CHANNELPROPERTIES* out)
{
    CheckMainThread("FMOD_RESULT SoundChannelInstance::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES *)");
    if (out == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    *out = m_Buffer.reverbproperties;
    if (m_FMODChannel == nullptr)
        return FMOD::OK;
    FMOD::REVERB_CHANNELPROPERTIES* reverbproperties = out;
    return CHANNEL_CHECK(m_FMODChannel->getReverbProperties(reverbproperties), "m_FMODChannel->getReverbProperties(reverbproperties)");
}

// Answers from the buffer even when a kit channel is attached, which works because setDelay stores
// there first. Either output may be null if the caller wants only one half.
FMOD::RESULT SoundChannelInstance::getDelay(int type, uint32_t* hi, uint32_t* lo)
{
    CheckMainThread("FMOD_RESULT SoundChannelInstance::getDelay(FMOD_DELAYTYPE, unsigned int *, unsigned int *)");
    if (type < 0 || type > 3)
        return FMOD::ERR_INVALID_PARAM;
    if (hi != nullptr)
        *hi = m_Buffer.delayhi[type];
    if (lo != nullptr)
        *lo = m_Buffer.delaylo[type];
    return FMOD::OK;
}

// A sound without a kit channel counts as not playing, even if it is waiting to start.
FMOD::RESULT SoundChannelInstance::isPlaying(bool* out)
{
    CheckMainThread("FMOD_RESULT SoundChannelInstance::isPlaying(bool *)");
    if (out == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    *out = false;
    if (m_FMODChannel == nullptr)
        return FMOD::OK;
    bool* playing = out;
    return CHANNEL_CHECK(m_FMODChannel->isPlaying(playing), "m_FMODChannel->isPlaying(playing)");
}

// Without a kit channel there is no real voice, so the answer is true, the opposite default to
// isPlaying.
FMOD::RESULT SoundChannelInstance::isVirtual(bool* out)
{
    CheckMainThread("FMOD_RESULT SoundChannelInstance::isVirtual(bool *)");
    if (out == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    *out = true;
    if (m_FMODChannel == nullptr)
        return FMOD::OK;
    return CHANNEL_CHECK(m_FMODChannel->isVirtual(out), "m_FMODChannel->isVirtual(isVirtual)");
}

// The position is 0 until a kit channel exists, even if a start position set through
// SetPositionPCM is pending.
FMOD::RESULT SoundChannelInstance::GetPositionMS(uint32_t* out)
{
    CheckMainThread("FMOD_RESULT SoundChannelInstance::GetPositionMS(unsigned int *)");
    if (out == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    *out = 0;
    if (m_FMODChannel == nullptr)
        return FMOD::OK;
    unsigned* position_ms = out;
    return CHANNEL_CHECK(m_FMODChannel->getPosition(position_ms, FMOD::TIMEUNIT_MS), "m_FMODChannel->getPosition(position_ms, FMOD_TIMEUNIT_MS)");
}

// ---- composite operations ---------------------------------------------------

void SoundChannelInstance::SetFMODChannel(FMOD::Channel* fmodchannel)
{
    CheckMainThread("void SoundChannelInstance::SetFMODChannel(FMOD::Channel *)");
    m_FMODChannel = fmodchannel;
    if (fmodchannel == nullptr)
        return;
    // Set before the callback, which finds its instance through the user data.
    CHANNEL_CHECK(fmodchannel->setUserData(&m_UserData), "fmodchannel->setUserData(&m_UserData)");
    CHANNEL_CHECK(fmodchannel->setCallback(FMODChannelCallback), "fmodchannel->setCallback(FMODChannelCallback)");
    // Read before anything changes the frequency, so it is the kit channel's original rate.
    // UpdatePitch, reached through the next call, multiplies by it.
    CHANNEL_CHECK(fmodchannel->getFrequency(&m_BaseFrequency), "fmodchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

// Replays pending values, then pushes volume, pitch and pause, which have no pending bits and are
// sent each time.
void SoundChannelInstance::ApplyBufferedParameters()
{
    CheckMainThread("void SoundChannelInstance::ApplyBufferedParameters()");
    if (m_FMODChannel == nullptr)
        return;
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    // Comes after the other values, so that a kit channel started paused is not heard before its
    // volume, pitch and position are in place.
    UpdatePauseState();
    UpdateEffectActivity(m_OwnerSource);
}

void SoundChannelInstance::UpdateVolume()
{
    CheckMainThread("void SoundChannelInstance::UpdateVolume()");
    if (m_FMODChannel == nullptr)
        return;
    float mixVolume = m_SourceVolume;
    // Bit 0 of the flags brings in the one-shot scale: a source volume of 0.8 with a scale of 0.5
    // gives 0.4. Without the bit the scale is ignored.
    if ((m_Flags & 1u) != 0)
        mixVolume *= m_OneShotVolumeScale;
    CHANNEL_CHECK(m_FMODChannel->setVolume(mixVolume), "m_FMODChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    CheckMainThread("void SoundChannelInstance::UpdatePitch()");
    if (m_FMODChannel == nullptr)
        return;
    // Computed from the base rate each time, so repeated calls do not compound: pitch 1.5 with no
    // Doppler shift at 44100 Hz gives 66150 Hz.
    CHANNEL_CHECK(m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency),
                  "m_FMODChannel->setFrequency(m_Pitch * m_DopplerPitch * m_BaseFrequency)");
}

// m_Paused is the wanted state and holds before a kit channel exists; this only copies it to the
// kit.
void SoundChannelInstance::UpdatePauseState()
{
    CheckMainThread("void SoundChannelInstance::UpdatePauseState()");
    if (m_FMODChannel == nullptr)
        return;
    bool paused = m_Paused;
    CHANNEL_CHECK(m_FMODChannel->setPaused(paused), "m_FMODChannel->setPaused(paused)");
}

// A waiting channel leaves its source at once and is flagged as stopped, but stays linked in the
// waiting list. Callers must treat the instance as gone afterwards if it had a kit channel.
void SoundChannelInstance::Stop()
{
    CheckMainThread("void SoundChannelInstance::Stop()");
    if (m_WaitingNode.IsLinked())
    {
        if (m_OwnerSource != nullptr)
        {
            AudioSource* source = m_OwnerSource;
            m_OwnerSource = nullptr;
            RemoveFromSource(source, m_SharedData);
        }
        m_StoppedWhileWaiting = true;
    }
    // The kit's end callback, from inside the stop, deletes this channel.
    if (m_FMODChannel != nullptr)
        CHANNEL_CHECK(m_FMODChannel->stop(), "m_FMODChannel->stop()");
}

// Retries a seek the kit was not ready for. A failure is not logged, since the bit stays set and
// the next call tries again.
void SoundChannelInstance::Update()
{
    CheckMainThread("void SoundChannelInstance::Update()");
    if (m_FMODChannel == nullptr || (m_Buffer.dirty & PB::kDirtyPositionPCM) == 0)
        return;
    if (m_FMODChannel->setPosition(m_Buffer.position_pcm, FMOD::TIMEUNIT_PCM) == FMOD::OK)
        m_Buffer.dirty = uint16_t(m_Buffer.dirty & ~PB::kDirtyPositionPCM);
}

// Called by the kit for its channel events. Voice changes refresh the source's effects, the end of
// the sound tears the instance down, and other events are ignored.
FMOD::RESULT SoundChannelInstance::FMODChannelCallback(FMOD::Channel* fmodchannel, FMOD::CHANNEL_CALLBACKTYPE type, void*, void*)
{
    CheckMainThread("static FMOD_RESULT SoundChannelInstance::FMODChannelCallback(FMOD_CHANNEL *, FMOD_CHANNEL_CALLBACKTYPE, void *, void *)");
    SoundUserDataGeneric* userData = nullptr;
    CHANNEL_CHECK(fmodchannel->getUserData ((void**)&userData), "fmodchannel->getUserData ((void**)&userData)");
    SoundChannelInstance* channel = SoundUserDataGeneric::OwnerOf<SoundChannelInstance>(userData);
    // A kit channel whose user data was cleared, as the destructor does, has no instance left to
    // tell.
    if (channel == nullptr)
        return FMOD::OK;
    // The voice has become virtual or real again, which can change whether the source's effects
    // need to run.
    if (type == FMOD::CHANNEL_CALLBACKTYPE_VIRTUALVOICE)
    {
        UpdateEffectActivity(channel->m_OwnerSource);
        return FMOD::OK;
    }
    if (type != FMOD::CHANNEL_CALLBACKTYPE_END)
        return FMOD::OK;
    // The source is told while the instance is still whole. The user data and m_FMODChannel are
    // then cleared, so the destructor does not reach for the ended kit channel.
    UpdateEffectActivity(channel->m_OwnerSource);
    CHANNEL_CHECK(fmodchannel->setUserData(NULL), "fmodchannel->setUserData(NULL)");
    channel->m_FMODChannel = nullptr;
    // A finished stream from a resource file is opened anew on the clip's
    // next play.
    SoundHandle::Instance* instance = channel->m_Sound.GetInstance();
    // Applies to streams with a non-zero resource size whose clip really is an AudioClip, which
    // the cast relies on. It must come before the deletion, because the destructor releases
    // m_Sound.
    if (instance != nullptr && (instance->m_Mode & FMOD::CREATESTREAM) != 0 && instance->m_Resource.m_Size != 0 &&
        instance->m_Clip != nullptr && instance->m_Clip->Is<AudioClip>())
        static_cast<AudioClip*>(instance->m_Clip)->ReleaseHandleIfSame(channel->m_Sound);
    // The destructor also removes the channel from its source and the manager's lists. From here
    // on the pointer is dead, also for a Stop further up the stack.
    AudioDelete(channel);
    return FMOD::OK;
}
