#pragma once

// The audio operations the managed API's bindings call. The bindings build
// into the scripting module, which the audio module sits on, so they reach
// the module's code through this table; the audio module fills it when its
// classes register. An empty table leaves the calls without effect.

class AudioClip;
class AudioSource;

struct AudioScriptingServices
{
    void (*play)(AudioSource& source, double time) = nullptr;
    void (*playOneShot)(AudioSource& source, AudioClip& clip, float volumeScale) = nullptr;
    void (*stop)(AudioSource& source, bool stopOneShots) = nullptr;
    void (*pause)(AudioSource& source) = nullptr;
    bool (*isPlaying)(const AudioSource& source) = nullptr;
    float (*getTime)(const AudioSource& source) = nullptr;
    void (*setTime)(AudioSource& source, float seconds) = nullptr;
    void (*setVolume)(AudioSource& source, float volume) = nullptr;
    void (*setPitch)(AudioSource& source, float pitch) = nullptr;
    void (*setLoop)(AudioSource& source, bool loop) = nullptr;
    void (*setStereoPan)(AudioSource& source, float pan) = nullptr;
    void (*setAudioClip)(AudioSource& source, AudioClip* clip) = nullptr;
    AudioClip* (*getAudioClip)(const AudioSource& source) = nullptr;
    // A stream-fed clip's length comes from its sound.
    float (*getClipLength)(const AudioClip& clip) = nullptr;
};

// Fills the table with the audio module's operations (its class registration).
void InstallAudioScriptingServices();

// Defined by the bindings (scripting module).
void SetAudioScriptingServices(const AudioScriptingServices& services);
const AudioScriptingServices& GetAudioScriptingServices();
