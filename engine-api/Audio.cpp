/*
 * Connects script audio callbacks to the engine and registers the audio classes with the script
 * runtime. Scripts combine configuration handlers into one static delegate, which
 * InvokeOnAudioConfigurationChanged calls; a clip holds its own read and position delegates.
 * Exceptions are caught at the delegate call and raised again towards the caller. Registration
 * also stores the delegate classes, and the cast check on configuration handlers depends on that.
 */
#include "engine-api/Audio.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// One chain for the whole process, null while no handler is added.
script::Delegate* AudioSettings::configurationHandlers = nullptr;
script::Class* AudioSettings::s_HandlerClass = nullptr;

namespace
{
// The runtime's cast of a combined value back to the handler type.
script::Delegate* AsConfigurationHandler(script::Delegate* value)
{
    // Null passes, so an empty chain is accepted. The comparison is for the exact class, and it
    // needs s_HandlerClass to have been set by RegisterAudioSettings.
    if (value != nullptr && script::ObjectGetClass(value) != AudioSettings::s_HandlerClass)
        script::RaiseInvalidCast(script::ObjectGetClass(value), AudioSettings::s_HandlerClass);
    return value;
}
} // namespace

void AudioSettings::AddConfigurationHandler(script::Delegate* handler)
{
    // The field is written only after the cast check returns, so a delegate of the wrong type does
    // not replace the existing chain.
    configurationHandlers = AsConfigurationHandler(script::DelegateCombine(configurationHandlers, handler));
}

void AudioSettings::RemoveConfigurationHandler(script::Delegate* handler)
{
    configurationHandlers = AsConfigurationHandler(script::DelegateRemove(configurationHandlers, handler));
}

// A handler's exception ends the chain and goes to the engine's invocation,
// which logs it.
void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // Read once, so the null test and the call use the same chain even if a handler adds or
    // removes handlers while it runs.
    script::Delegate* handlers = configurationHandlers;
    if (handlers == nullptr)
        return;
    // DelegateInvoke takes value arguments by address, hence the pointer to the bool.
    void* args[] = {&deviceWasChanged};
    script::Object* exception = nullptr;
    script::DelegateInvoke(handlers, args, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}

void RegisterAudioSettings(script::ImageBuilder& image)
{
    using A = AudioSettings;
    script::ClassBuilder settings = image.Class<A>("ZazavEngine", "AudioSettings").Sealed();
    // The slash makes the handler a type nested in AudioSettings, so the outer class is created
    // first. The stored class is what AsConfigurationHandler compares against.
    A::s_HandlerClass = image.Delegate<void(bool)>("ZazavEngine", "AudioSettings/AudioConfigurationHandler").Get();
    settings.Static("configurationHandlers", &A::configurationHandlers, script::kFieldPrivate | script::kFieldStatic)
        .Method("AddConfigurationHandler", &A::AddConfigurationHandler)
        .Method("RemoveConfigurationHandler", &A::RemoveConfigurationHandler)
        .Method("InvokeOnAudioConfigurationChanged", &A::InvokeOnAudioConfigurationChanged,
                script::kMethodPrivate | script::kMethodStatic);
}

script::Class* AudioClip::s_PcmReadHandlerClass = nullptr;
script::Class* AudioClip::s_PcmPositionHandlerClass = nullptr;

namespace
{
// A handler's exception ends the chain and goes to the engine's invocation.
void InvokeHandlers(script::Delegate* handlers, void** args)
{
    // A clip without a handler is normal, and the call then does nothing.
    if (handlers == nullptr)
        return;
    script::Object* exception = nullptr;
    script::DelegateInvoke(handlers, args, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}
} // namespace

void AudioClip::InvokePCMReaderCallback_Internal(script::ArrayOf<float> data)
{
    // Kept in a local, so replacing the clip's handler during the callback does not change the
    // chain being walked.
    script::Delegate* handlers = pcmReadHandler;
    if (handlers == nullptr)
        return;
    // A handler wrapping a native function is marshalled: it gets the
    // address of the first sample (null for no array); script handlers get
    // the array itself.
    float* first = data ? data.Data() : nullptr;
    // An array is a reference, so it goes in as the object pointer itself, unlike the position
    // below, which is passed by address.
    void* args[] = {data.Get()};
    auto one = [&](script::Delegate* handler) {
        if (handler->m_NativeFunction != nullptr)
            reinterpret_cast<void (*)(float*)>(const_cast<void*>(handler->m_NativeFunction))(first);
        else
            InvokeHandlers(handler, args);
    };
    // A delegate without an invocation list is a single handler and is called directly.
    if (handlers->m_InvocationList == nullptr)
        return one(handlers);
    // The chain is walked here instead of being handed to DelegateInvoke whole, because each
    // handler may need a different form of the data. With a script handler followed by a native
    // one, the first gets the array and the second the address of its first sample. If the script
    // handler throws, InvokeHandlers raises and the native one is not reached.
    script::ArrayOf<script::Delegate*> list(handlers->m_InvocationList);
    for (int32_t i = 0; i < list.Length(); ++i)
        one(list[i]);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    // The address of the parameter is enough, since it stays valid until InvokeHandlers returns.
    void* args[] = {&position};
    InvokeHandlers(pcmPositionHandler, args);
}

void RegisterAudioClip(script::ImageBuilder& image)
{
    using C = AudioClip;
    // The clip class is created before its two nested delegate types, and its members are added
    // after them.
    script::ClassBuilder clip = image.Class<C>("ZazavEngine", "AudioClip");
    C::s_PcmReadHandlerClass = image.Delegate<void(script::ArrayOf<float>)>("ZazavEngine", "AudioClip/PcmReadHandler").Get();
    C::s_PcmPositionHandlerClass = image.Delegate<void(int32_t)>("ZazavEngine", "AudioClip/PcmPositionHandler").Get();
    // The two Invoke methods are private to scripts and serve as the engine's way in. Length has
    // no setter.
    clip.Parent<Object>()
        .Sealed()
        .Field("pcmReadHandler", &C::pcmReadHandler, script::kFieldPrivate)
        .Field("pcmPositionHandler", &C::pcmPositionHandler, script::kFieldPrivate)
        .Property("length", &C::get_length)
        .Method("InvokePCMReaderCallback_Internal", &C::InvokePCMReaderCallback_Internal, script::kMethodPrivate)
        .Method("InvokePCMSetPositionCallback_Internal", &C::InvokePCMSetPositionCallback_Internal, script::kMethodPrivate);
}

void RegisterAudioListener(script::ImageBuilder& image)
{
    // Adds no members of its own; scripts get only what Behaviour provides.
    image.Class<AudioListener>("ZazavEngine", "AudioListener").Parent<Behaviour>().Sealed();
}

void RegisterAudioSource(script::ImageBuilder& image)
{
    using S = AudioSource;
    // Play and PlayOneShot each have two overloads, so casts select the function for each entry.
    // isPlaying is read-only, and set_playOnAwake is registered as a plain method with no getter.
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
