/*
 * Keeps one track current and plays it looping under a level fade. A switch records the name
 * first, then starts the cached clip or requests its bundle; completion fills the cache and calls
 * StartPlayback, which looks up whichever track is current by then. PlayNow takes the synchronous
 * resources path into the same cache. Update must run each frame for the fades to advance.
 */
#include "game/services/audio/MusicPlayer.h"

#include <algorithm>
#include <cctype>

#include "game/network/encoding/KernelErrors.h"
#include "game/services/audio/AudioManager.h"

namespace zz::game
{
namespace
{

// Sizes are compared first because std::equal reads as many characters from b as a has. The casts
// keep negative char values out of tolower, where they are undefined.
bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

void MusicLevelFader::FadeTo(float target, float seconds)
{
    AudioManager* m = AudioManager::get_Instance();
    if (seconds <= 0.0f)
    {
        // Cancels a running fade, which would otherwise overwrite this level on the next Update.
        // Returning here also keeps a zero duration out of the division there.
        elapsed = -1.0f;
        if (m != nullptr)
            m->SetMusicLevel(target);
        return;
    }
    targetLevel = target;
    duration = seconds;
    // Starting from the present level lets a new fade replace a running one without a jump.
    startLevel = m != nullptr ? m->GetMusicLevel() : 0.0f;
    elapsed = 0.0f;
}

void MusicLevelFader::Update()
{
    if (elapsed < 0.0f)
        return;
    AudioManager* m = AudioManager::get_Instance();
    elapsed += Audio().GameDeltaTime();
    // The last step sets the target itself, so the fade ends exactly on it whatever the frame
    // length.
    if (elapsed >= duration)
    {
        elapsed = -1.0f;
        if (m != nullptr)
            m->SetMusicLevel(targetLevel);
        return;
    }
    const float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
    // Smoothstep, slow at both ends: a quarter of the way through, d is 0.15625, so a fade from 1
    // to 0 stands at about 0.84.
    const float d = t * t * (3.0f - 2.0f * t);
    if (m != nullptr)
        m->SetMusicLevel(targetLevel * d + startLevel * (1.0f - d));
}

MusicPlayer::MusicPlayer()
{
    // The music object must exist first, since the player's voice is created on it.
    musicObject = Audio().CreatePersistentObject(kObjectName);
    player = std::make_unique<SoundPlayer>(*musicObject);
}

MusicPlayer::~MusicPlayer()
{
    *alive = false;
}

void MusicPlayer::DestroyObject()
{
    *alive = false;
    player->DestroyObject();
    if (musicObject)
        musicObject->Destroy();
}

AudioClipEntryPtr MusicPlayer::FindCached(const std::string& name) const
{
    auto it = clipCache.find(kKeyPrefix + name);
    return it != clipCache.end() ? it->second : nullptr;
}

// Returns false only when the track is already current, even if it is still loading, so repeated
// calls send no second request. True means the switch was accepted, not that sound has started.
bool MusicPlayer::Switch(const std::string& name, bool faded, float target, float seconds)
{
    if (EqualsIgnoreCase(name, currentTrack))
        return false;
    currentTrack = name;
    // Written for unfaded switches too, so a fade left waiting by an earlier request does not
    // apply to this track.
    fadePending = faded;
    if (faded)
    {
        fadeTarget = target;
        fadeSeconds = seconds;
    }
    if (FindCached(name))
        StartPlayback();
    else
        Request(name, true);
    return true;
}

bool MusicPlayer::Play(const std::string& name)
{
    return Switch(name, false, 0.0f, 0.0f);
}

bool MusicPlayer::PlayFaded(const std::string& name, float target, float seconds)
{
    return Switch(name, true, target, seconds);
}

bool MusicPlayer::PlayNow(const std::string& name)
{
    if (EqualsIgnoreCase(currentTrack, name) || EqualsIgnoreCase(currentTrack, name + kNowSuffix))
        return false;
    currentTrack = name;
    // Loads before returning, so the clip is cached by the time StartPlayback looks for it. If
    // nothing is found, StartPlayback returns and the voice is left as it was.
    LoadFromResources(kKeyPrefix + name);
    StartPlayback();
    return true;
}

void MusicPlayer::LoadFromResources(const std::string& key)
{
    if (clipCache.count(key) != 0)
        return;
    AssetRef asset = Audio().ResourcesLoad(key);
    // A failed load caches nothing, so a later call tries again.
    if (AudioClipRef clip = asset ? Audio().AsClip(asset) : nullptr)
        clipCache[key] = std::make_shared<AudioClipEntry>(AudioClipEntry{key, clip});
}

void MusicPlayer::Preload(const std::string& name)
{
    if (!FindCached(name))
        Request(name, false);
}

void MusicPlayer::Request(const std::string& name, bool play)
{
    // The callback holds a raw this, so it must check this flag before touching any member. A weak
    // reference also expires along with the player.
    std::weak_ptr<bool> guard = alive;
    Audio().LoadBundle(
        kKeyPrefix + name,
        [this, guard, play](const BundleHandlePtr& handle, const BundleArgs& args) {
            auto live = guard.lock();
            if (!live || !*live)
            {
                // The player was replaced: release the bundle, play nothing.
                if (handle)
                    Audio().UnloadBundle(handle, false);
                return;
            }
            Completed(handle, args, play);
        },
        BundleArgs{name});
}

void MusicPlayer::OnTrackLoaded(const BundleHandlePtr& handle, const BundleArgs& args)
{
    Completed(handle, args, true);
}

void MusicPlayer::OnTrackPreloaded(const BundleHandlePtr& handle, const BundleArgs& args)
{
    Completed(handle, args, false);
}

AudioClipRef MusicPlayer::ExtractTrack(const BundleHandlePtr& handle, const std::string& name)
{
    // A preload and a play request for one track can both be in flight; the second to complete
    // reuses the first one's clip.
    if (AudioClipEntryPtr cached = FindCached(name))
        return cached->clip;
    BundleRef bundle = handle->GetBundle();
    if (!IsAlive(bundle))
        return nullptr;
    AssetRef main = Audio().MainAsset(bundle);
    if (!main)
        return nullptr;
    AudioClipRef clip = Audio().AsClip(main);
    if (!clip)
        throw InvalidCastError("Specified cast is not valid.");
    clipCache[kKeyPrefix + name] = std::make_shared<AudioClipEntry>(AudioClipEntry{name, clip});
    return clip;
}

void MusicPlayer::Completed(const BundleHandlePtr& handle, const BundleArgs& args, bool play)
{
    if (!handle)
        return;
    // The name travels with the request as its first argument, because currentTrack may have
    // changed while the bundle loaded.
    const std::string name = args.empty() ? std::string() : std::any_cast<std::string>(args[0]);
    AudioClipRef clip = ExtractTrack(handle, name);
    if (clip)
    {
        if (play)
            StartPlayback();
    }
    else
        Audio().LogWarning(kMissingWarning + name);
    // Reached whether or not a clip was found, and only after the clip has been taken out.
    Audio().UnloadBundle(handle, false);
}

void MusicPlayer::StartPlayback()
{
    // Looks up the current track, not the one just loaded: after Play of a and then b, the arrival
    // of a plays nothing while b is still missing.
    AudioClipEntryPtr entry = FindCached(currentTrack);
    if (!entry)
        return;
    player->SetClip(entry);
    player->SetVolume(volume);
    player->SetPan(0.0f);
    player->Play(true, false, false);
    if (fadePending)
    {
        FadeTo(fadeTarget, fadeSeconds);
        // Used once, so the next plain start gets the default fade to 1 over one second.
        fadePending = false;
    }
    else
        FadeIn();
}

void MusicPlayer::Pause()
{
    running = false;
    player->Pause();
}

void MusicPlayer::Resume()
{
    // Without this guard, a Resume with no Pause before it would start the source again.
    if (running)
        return;
    running = true;
    player->Resume();
}

void MusicPlayer::Stop(bool force)
{
    // Forgetting the name lets the same track be played again, which Switch would otherwise
    // refuse.
    currentTrack.clear();
    player->Stop(force);
}

void MusicPlayer::UnloadAll()
{
    // Clips are unloaded while the cache still refers to them. Clearing the name afterwards lets
    // the same track be requested and loaded afresh.
    for (auto& [key, entry] : clipCache)
        if (entry && entry->clip)
            Audio().UnloadClip(entry->clip);
    clipCache.clear();
    currentTrack.clear();
}

void MusicPlayer::SetVolume(float v)
{
    // Kept here because StartPlayback applies it to each new track. It starts at 0, so the music
    // is silent until this is called.
    volume = v;
    player->SetVolume(v);
}

void MusicPlayer::Update()
{
    player->UpdateCompanions();
    levelFader.Update();
}

} // namespace zz::game
