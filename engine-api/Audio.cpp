#include "engine-api/Audio.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterAudioClip(script::ImageBuilder& image)
{
    image.Class<AudioClip>("ZazavEngine", "AudioClip").Parent<Object>().Sealed().Property("length", &AudioClip::get_length);
}

void RegisterAudioSource(script::ImageBuilder& image)
{
    using S = AudioSource;
    image.Class<S>("ZazavEngine", "AudioSource")
        .Parent<Behaviour>()
        .Sealed()
        .Property("volume", &S::get_volume, &S::set_volume)
        .Property("pitch", &S::get_pitch, &S::set_pitch)
        .Property("time", &S::get_time, &S::set_time)
        .Property("clip", &S::get_clip, &S::set_clip)
        .Property("isPlaying", &S::get_isPlaying)
        .Property("loop", &S::get_loop, &S::set_loop)
        .Property("panStereo", &S::get_panStereo, &S::set_panStereo)
        .Method("set_playOnAwake", &S::set_playOnAwake)
        .Method("Play", static_cast<void (S::*)()>(&S::Play))
        .Method("Play", static_cast<void (S::*)(uint64_t)>(&S::Play))
        .Method("Stop", &S::Stop)
        .Method("Pause", &S::Pause)
        .Method("PlayOneShot", static_cast<void (S::*)(AudioClip*)>(&S::PlayOneShot))
        .Method("PlayOneShot", static_cast<void (S::*)(AudioClip*, float)>(&S::PlayOneShot));
}
} // namespace ZazavEngine
