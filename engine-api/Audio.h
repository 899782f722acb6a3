/*
 * Carries playback requests from C++ to the engine: the methods of AudioSource, and the length
 * query of AudioClip, pass this and their arguments to a slot from the call list above the class
 * and hand back its result. The wrappers keep no copy of volume, pitch or time, so a read asks the
 * engine again. State on this side is limited to the two handlers of a clip and the handler chain
 * of AudioSettings, which is static and so shared by the whole program.
 */
#pragma once

// ZazavEngine.AudioClip and ZazavEngine.AudioSource: a clip's length and a
// source's playback controls, each over its internal call; the listener.

#include "engine-api/Behaviour.h"
#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class AudioClip;
// An entry holds the slot's name, the managed signature and the C++ function type, and the last
// two must agree. The instance is implicit in the managed text but explicit in C++: get_length()
// has no parameters there and takes an AudioClip* here.
#define ZZ_AUDIOCLIP_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_get_length, "ZazavEngine.AudioClip::get_length()", float(AudioClip*))

class AudioClip : public Object
{
public:
    // Expands the list above into the slots, which is where s_get_length in the next method comes
    // from.
    ZZ_INTERNAL_CALLS(ZZ_AUDIOCLIP_INTERNAL_CALLS)
    float get_length() { return s_get_length(this); }

    // The engine's audio system finds these by name. Nothing in the managed
    // API sets the handlers: clips are made by the engine.
    void InvokePCMReaderCallback_Internal(script::ArrayOf<float> data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);

    // ZazavEngine.AudioClip/PcmReadHandler (sample data) and
    // ZazavEngine.AudioClip/PcmPositionHandler (new play position).
    script::Delegate* pcmReadHandler = nullptr;
    // Null stands for no handler, so code that invokes either one has to allow for null.
    script::Delegate* pcmPositionHandler = nullptr;
    // The delegate types are the same for all clips, so their classes are static while the
    // handlers belong to one clip.
    static script::Class* s_PcmReadHandlerClass;
    static script::Class* s_PcmPositionHandlerClass;
};

class AudioSource;
// Booleans travel as int32_t and the wrappers convert them at the edge. The Pause entry names a
// static managed method that lists the source as a parameter, yet its C++ type is the same
// void(AudioSource*) as that of Stop.
#define ZZ_AUDIOSOURCE_INTERNAL_CALLS(ICALL)                                                                           \
    ICALL(s_get_volume, "ZazavEngine.AudioSource::get_volume()", float(AudioSource*))                                  \
    ICALL(s_set_volume, "ZazavEngine.AudioSource::set_volume(System.Single)", void(AudioSource*, float))               \
    ICALL(s_get_pitch, "ZazavEngine.AudioSource::get_pitch()", float(AudioSource*))                                    \
    ICALL(s_set_pitch, "ZazavEngine.AudioSource::set_pitch(System.Single)", void(AudioSource*, float))                 \
    ICALL(s_get_time, "ZazavEngine.AudioSource::get_time()", float(AudioSource*))                                      \
    ICALL(s_set_time, "ZazavEngine.AudioSource::set_time(System.Single)", void(AudioSource*, float))                   \
    ICALL(s_get_clip, "ZazavEngine.AudioSource::get_clip()", AudioClip*(AudioSource*))                                 \
    ICALL(s_set_clip, "ZazavEngine.AudioSource::set_clip(ZazavEngine.AudioClip)", void(AudioSource*, AudioClip*))      \
    ICALL(s_Play, "ZazavEngine.AudioSource::Play(System.UInt64)", void(AudioSource*, uint64_t))                        \
    ICALL(s_Stop, "ZazavEngine.AudioSource::Stop()", void(AudioSource*))                                               \
    ICALL(s_INTERNAL_CALL_Pause, "ZazavEngine.AudioSource::INTERNAL_CALL_Pause(ZazavEngine.AudioSource)",              \
          void(AudioSource*))                                                                                          \
    ICALL(s_get_isPlaying, "ZazavEngine.AudioSource::get_isPlaying()", int32_t(AudioSource*))                          \
    ICALL(s_PlayOneShot, "ZazavEngine.AudioSource::PlayOneShot(ZazavEngine.AudioClip,System.Single)",                  \
          void(AudioSource*, AudioClip*, float))                                                                       \
    ICALL(s_get_loop, "ZazavEngine.AudioSource::get_loop()", int32_t(AudioSource*))                                    \
    ICALL(s_set_loop, "ZazavEngine.AudioSource::set_loop(System.Boolean)", void(AudioSource*, int32_t))                \
    ICALL(s_set_playOnAwake, "ZazavEngine.AudioSource::set_playOnAwake(System.Boolean)", void(AudioSource*, int32_t))  \
    ICALL(s_get_panStereo, "ZazavEngine.AudioSource::get_panStereo()", float(AudioSource*))                            \
    ICALL(s_set_panStereo, "ZazavEngine.AudioSource::set_panStereo(System.Single)", void(AudioSource*, float))

class AudioSource : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_AUDIOSOURCE_INTERNAL_CALLS)

    float get_volume() { return s_get_volume(this); }
    // The value goes on unclamped; any limit on it is the engine's to apply. The same holds for
    // pitch, time and pan.
    void set_volume(float v) { s_set_volume(this, v); }
    float get_pitch() { return s_get_pitch(this); }
    void set_pitch(float v) { s_set_pitch(this, v); }
    float get_time() { return s_get_time(this); }
    void set_time(float v) { s_set_time(this, v); }
    AudioClip* get_clip() { return s_get_clip(this); }
    void set_clip(AudioClip* clip) { s_set_clip(this, clip); }
    // The delay counts samples at 44100 Hz.
    void Play(uint64_t delay) { s_Play(this, delay); }
    // Same slot as the delayed form, with a delay of 0 samples.
    void Play() { s_Play(this, 0); }
    void Stop() { s_Stop(this); }
    void Pause() { s_INTERNAL_CALL_Pause(this); }
    // Tests against 0 rather than 1, so any nonzero answer counts as playing.
    bool get_isPlaying() { return s_get_isPlaying(this) != 0; }
    void PlayOneShot(AudioClip* clip, float volumeScale) { s_PlayOneShot(this, clip, volumeScale); }
    // A scale of 1 leaves the volume factor neutral, so this equals the two-argument form called
    // with 1.
    void PlayOneShot(AudioClip* clip) { s_PlayOneShot(this, clip, 1.f); }
    bool get_loop() { return s_get_loop(this) != 0; }
    // Sends exactly 1 or 0, the int32_t form that the slot's type asks for.
    void set_loop(bool v) { s_set_loop(this, v ? 1 : 0); }
    // Can be written but not read back: the list has no getter for it.
    void set_playOnAwake(bool v) { s_set_playOnAwake(this, v ? 1 : 0); }
    float get_panStereo() { return s_get_panStereo(this); }
    void set_panStereo(float v) { s_set_panStereo(this, v); }
};

// ZazavEngine.AudioListener: the scene's ear. The game only finds it and
// moves its object, so it needs no calls of its own.
class AudioListener : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

// ZazavEngine.AudioSettings: the handlers of the audio configuration event,
// called in the order they were added.
class AudioSettings : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // ZazavEngine.AudioSettings/AudioConfigurationHandler (device changed).
    static void AddConfigurationHandler(script::Delegate* handler);
    static void RemoveConfigurationHandler(script::Delegate* handler);
    // Called by the engine's audio manager only.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);

    // One chain for the whole program, so a handler that is not removed stays in it whatever
    // happens to the code that added it.
    static script::Delegate* configurationHandlers;
    static script::Class* s_HandlerClass;
};

void RegisterAudioClip(script::ImageBuilder& image);
void RegisterAudioListener(script::ImageBuilder& image);
void RegisterAudioSettings(script::ImageBuilder& image);
void RegisterAudioSource(script::ImageBuilder& image);
} // namespace ZazavEngine
