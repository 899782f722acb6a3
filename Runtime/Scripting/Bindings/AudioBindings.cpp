// Native side of ZazavEngine.AudioClip and ZazavEngine.AudioSource: the
// clip's length and the source's playback controls and properties. The
// source's operations run in the audio module, reached through its
// services table; the stored fields are read directly.

#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioScriptingServices.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"

namespace
{
// Passes script calls on audio sources to a table of function pointers that the audio module
// installs through SetAudioScriptingServices. A typical call resolves the managed object to its
// native source, tests the one pointer it needs and calls it; until the table is filled, actions
// do nothing and queries give a default. Volume, pitch, loop and pan are read from the source's
// fields but written through the table, so the module can act on a change. This variable is the
// only state shared by the calls.
AudioScriptingServices g_AudioServices;

// Null or destroyed: no clip, no error.
AudioClip* OptionalClip(ScriptingObjectPtr managed)
{
    if (managed == nullptr)
        return nullptr;
    void* native = ScriptingObjectGetCachedPtr(managed);
    // The stored address is that of the Object base, so the cast goes through Object first. A
    // direct cast from void to AudioClip would skip any adjustment between base and derived class.
    return native != nullptr ? static_cast<AudioClip*>(static_cast<Object*>(native)) : nullptr;
}

// Callers use the result without a null test, so a null or destroyed source has to be stopped
// inside ManagedObjectToNative.
AudioSource* Source(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<AudioSource>(self);
}

// A lookup that raises nothing, for log messages written before the source has been resolved. Null
// and destroyed objects both give 0.
int32_t SourceInstanceIDOrZero(ScriptingObjectPtr self)
{
    void* native = self != nullptr ? ScriptingObjectGetCachedPtr(self) : nullptr;
    return native != nullptr ? static_cast<Object*>(native)->GetInstanceID() : 0;
}

float AudioClip_get_length(ScriptingObjectPtr self)
{
    const AudioClip* clip = ManagedObjectToNative<AudioClip>(self);
    const AudioScriptingServices& services = GetAudioScriptingServices();
    // Without the audio module the length stored in the clip is the answer, so this getter still
    // works.
    return services.getClipLength != nullptr ? services.getClipLength(*clip) : clip->m_Length;
}

float AudioSource_get_volume(ScriptingObjectPtr self)
{
    return Source(self)->m_Volume;
}
void AudioSource_set_volume(ScriptingObjectPtr self, float value)
{
    AudioSource* source = Source(self);
    // Without the module the value is dropped: the field is not written here, so get_volume goes
    // on returning the old one.
    if (g_AudioServices.setVolume != nullptr)
        g_AudioServices.setVolume(*source, value);
}

float AudioSource_get_pitch(ScriptingObjectPtr self)
{
    return Source(self)->m_Pitch;
}
void AudioSource_set_pitch(ScriptingObjectPtr self, float value)
{
    uint32_t bits;
    // Copying the bytes is the well-defined way to see a float's bits; reading it through an
    // integer pointer would break the aliasing rules.
    std::memcpy(&bits, &value, 4);
    // An exponent with all bits set marks infinity or NaN. 1.0 is 0x3f800000 and passes. Negative
    // infinity is 0xff800000, which the mask reduces to 0x7f800000, so it is refused like the
    // positive one.
    if ((bits & 0x7f800000u) == 0x7f800000u)
    {
        // Fraction bits tell the two apart: infinity has none, while a NaN such as 0x7fc00000
        // leaves 0x00400000.
        LogWarningObjectF(SourceInstanceIDOrZero(self), "%s",
                          (bits & 0x007fffffu) == 0 ? "Attempt to set pitch to infinite value from script ignored!"
                                                    : "Attempt to set pitch to NaN value from script ignored!");
        // Leaves before the source is resolved, so a bad pitch on a destroyed source gives this
        // warning with ID 0 and not an error about the object.
        return;
    }
    AudioSource* source = Source(self);
    if (g_AudioServices.setPitch != nullptr)
        g_AudioServices.setPitch(*source, value);
}

float AudioSource_get_time(ScriptingObjectPtr self)
{
    AudioSource* source = Source(self);
    // Reads 0 without the module, the same as a source at its start.
    return g_AudioServices.getTime != nullptr ? g_AudioServices.getTime(*source) : 0.f;
}
void AudioSource_set_time(ScriptingObjectPtr self, float value)
{
    AudioSource* source = Source(self);
    // Unlike pitch, the time is not tested for NaN or infinity here; the service receives whatever
    // the script passed.
    if (g_AudioServices.setTime != nullptr)
        g_AudioServices.setTime(*source, value);
}

ScriptingObjectPtr AudioSource_get_clip(ScriptingObjectPtr self)
{
    AudioSource* source = Source(self);
    return ScriptingWrapperOf(g_AudioServices.getAudioClip != nullptr ? g_AudioServices.getAudioClip(*source) : nullptr);
}
void AudioSource_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    AudioSource* source = Source(self);
    // A null or destroyed clip is passed on as null, so a script can take the clip away from a
    // source.
    if (g_AudioServices.setAudioClip != nullptr)
        g_AudioServices.setAudioClip(*source, OptionalClip(clip));
}

// The delay counts samples at 44100 Hz and starts that long after the next
// audio update (a relative start).
void AudioSource_Play(ScriptingObjectPtr self, uint64_t delay)
{
    // Resolved first, because the warning below already needs the source's ID.
    AudioSource* source = Source(self);
    if (delay != 0)
        LogWarningObjectF(source->GetInstanceID(), "%s",
                          "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!");
    // The minus sign marks the time as relative. A delay of 22050 becomes -0.5, half a second, and
    // 44100 becomes -1.0. A delay of 0 gives negative zero, which compares equal to 0.
    if (g_AudioServices.play != nullptr)
        g_AudioServices.play(*source, -(double(delay) * (1.0 / 44100.0)));
}

void AudioSource_Stop(ScriptingObjectPtr self)
{
    AudioSource* source = Source(self);
    if (g_AudioServices.stop != nullptr)
        g_AudioServices.stop(*source, true);
}

void AudioSource_INTERNAL_CALL_Pause(ScriptingObjectPtr self)
{
    AudioSource* source = Source(self);
    if (g_AudioServices.pause != nullptr)
        g_AudioServices.pause(*source);
}

ScriptingBool AudioSource_get_isPlaying(ScriptingObjectPtr self)
{
    AudioSource* source = Source(self);
    // The pointer test comes first and short-circuits, so without the module the answer is false.
    return ScriptingBoolFromNative(g_AudioServices.isPlaying != nullptr && g_AudioServices.isPlaying(*source));
}

// Without a clip the source is not even looked at.
void AudioSource_PlayOneShot(ScriptingObjectPtr self, ScriptingObjectPtr clip, float volumeScale)
{
    // The order matters: with no clip, even a destroyed source passes without an error.
    AudioClip* native = OptionalClip(clip);
    if (native == nullptr)
        return;
    AudioSource* source = Source(self);
    if (g_AudioServices.playOneShot != nullptr)
        g_AudioServices.playOneShot(*source, *native, volumeScale);
}

ScriptingBool AudioSource_get_loop(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(Source(self)->m_Loop);
}
void AudioSource_set_loop(ScriptingObjectPtr self, ScriptingBool value)
{
    AudioSource* source = Source(self);
    if (g_AudioServices.setLoop != nullptr)
        g_AudioServices.setLoop(*source, ScriptingBoolToNative(value));
}

void AudioSource_set_playOnAwake(ScriptingObjectPtr self, ScriptingBool value)
{
    // The one setter here that writes the field itself. It needs no service and does not start or
    // stop anything by itself.
    Source(self)->m_PlayOnAwake = ScriptingBoolToNative(value);
}

float AudioSource_get_panStereo(ScriptingObjectPtr self)
{
    return Source(self)->m_Pan2D;
}
void AudioSource_set_panStereo(ScriptingObjectPtr self, float value)
{
    AudioSource* source = Source(self);
    if (g_AudioServices.setStereoPan != nullptr)
        g_AudioServices.setStereoPan(*source, value);
}
} // namespace

// Copies the whole table, so the caller's own may go away afterwards. Every pointer is replaced:
// one left null in the new table switches that operation off, and an empty table disconnects the
// module. There is no lock, so it must not run while another thread is making audio calls.
void SetAudioScriptingServices(const AudioScriptingServices& services)
{
    g_AudioServices = services;
}

// Gives the live table and not a copy, so a reference held by a caller also shows later
// installations.
const AudioScriptingServices& GetAudioScriptingServices()
{
    return g_AudioServices;
}

// The property getters and setters are separate rows, so a property without a setter row, such as
// isPlaying, cannot be written through these bindings.
#define ZZ_AUDIO_BINDINGS(ROW)                                                                                         \
    ROW("ZazavEngine.AudioClip::get_length", AudioClip_get_length)                                                     \
    ROW("ZazavEngine.AudioSource::get_volume", AudioSource_get_volume)                                                 \
    ROW("ZazavEngine.AudioSource::set_volume", AudioSource_set_volume)                                                 \
    ROW("ZazavEngine.AudioSource::get_pitch", AudioSource_get_pitch)                                                   \
    ROW("ZazavEngine.AudioSource::set_pitch", AudioSource_set_pitch)                                                   \
    ROW("ZazavEngine.AudioSource::get_time", AudioSource_get_time)                                                     \
    ROW("ZazavEngine.AudioSource::set_time", AudioSource_set_time)                                                     \
    ROW("ZazavEngine.AudioSource::get_clip", AudioSource_get_clip)                                                     \
    ROW("ZazavEngine.AudioSource::set_clip", AudioSource_set_clip)                                                     \
    ROW("ZazavEngine.AudioSource::Play", AudioSource_Play)                                                             \
    ROW("ZazavEngine.AudioSource::Stop", AudioSource_Stop)                                                             \
    ROW("ZazavEngine.AudioSource::INTERNAL_CALL_Pause", AudioSource_INTERNAL_CALL_Pause)                               \
    ROW("ZazavEngine.AudioSource::get_isPlaying", AudioSource_get_isPlaying)                                           \
    ROW("ZazavEngine.AudioSource::PlayOneShot", AudioSource_PlayOneShot)                                               \
    ROW("ZazavEngine.AudioSource::get_loop", AudioSource_get_loop)                                                     \
    ROW("ZazavEngine.AudioSource::set_loop", AudioSource_set_loop)                                                     \
    ROW("ZazavEngine.AudioSource::set_playOnAwake", AudioSource_set_playOnAwake)                                       \
    ROW("ZazavEngine.AudioSource::get_panStereo", AudioSource_get_panStereo)                                           \
    ROW("ZazavEngine.AudioSource::set_panStereo", AudioSource_set_panStereo)

// Scripts reach the functions above through this table, as they are not visible outside this
// source.
ZZ_DEFINE_BINDING_TABLE(GetAudioBindings, ZZ_AUDIO_BINDINGS)
