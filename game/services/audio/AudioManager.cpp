/*
 * Plays sounds by clip name through a pool of reusable players, passes music requests to one music
 * player, and loads sound banks into a shared clip cache. A sound request finds its clip, takes a
 * free player and returns a play id, by which later calls find the player in the active list. The
 * owned list holds the players' lifetimes, while the active and free lists hold raw pointers into
 * it. Init or StartUp has to run before the instance is used, and Update once per frame.
 */
#include "game/services/audio/AudioManager.h"

#include <algorithm>

#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{

// The start bank is only marked here; the first Update requests it. Init comes first because the
// next lines dereference the instance.
void AudioManager::StartUp()
{
    Init();
    get_Instance()->startBankPending = true;
    get_Instance()->PrefillPool();
}

// A repeated call keeps the existing manager with its players and clips, and just rereads the two
// volume settings.
void AudioManager::Init()
{
    if (!instance)
        instance = std::make_unique<AudioManager>();
    instance->musicLevel = Audio().MusicVolumeSetting();
    instance->soundVolume = Audio().SoundVolumeSetting();
}

void AudioManager::ResetInstance()
{
    instance.reset();
    // The camera list is static and outlives the instance, so it has to be emptied separately.
    cameras().clear();
}

// 32-bit FNV-1a over the bytes of the name. Unsigned arithmetic makes the overflow wrap as the
// hash needs; the final cast can give a negative number, as for an empty name, where 2166136261
// becomes -2128831035.
int32_t AudioManager::NameHash(const std::string& name)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : name)
    {
        h ^= c;
        h *= 16777619u;
    }
    return int32_t(h);
}

std::string AudioManager::BankBundleName(const std::string& bank)
{
    return kBankBundlePrefix + bank;
}

std::string AudioManager::ClipKey(const std::string&, const std::string& clipName)
{
    // Every bank shares one key space: the lookup prefix + the clip name.
    return kClipKeyPrefix + clipName;
}

std::vector<AudioCameraRef>& AudioManager::cameras()
{
    static std::vector<AudioCameraRef> list;
    return list;
}

AudioManager::AudioManager()
{
    keyBuilder.reserve(256);
    root = Audio().CreatePersistentObject(kRootName);
    musicPlayer = std::make_unique<MusicPlayer>();
}

AudioManager::~AudioManager() = default;

// The new player is in neither the active nor the free list; the caller has to place or start it.
SoundPlayer* AudioManager::NewPlayer()
{
    owned.push_back(std::make_unique<SoundPlayer>(*root));
    return owned.back().get();
}

// Deletes the player, so its pointer must already be out of the active and free lists.
void AudioManager::DestroyPlayer(SoundPlayer* player)
{
    player->DestroyObject();
    auto it = std::find_if(owned.begin(), owned.end(), [&](const auto& p) { return p.get() == player; });
    if (it != owned.end())
        owned.erase(it);
}

// Counts free players alone, so sounds playing at the time do not reduce how many are added.
void AudioManager::PrefillPool()
{
    while (freePlayers.size() < size_t(kPoolSize))
        freePlayers.push_back(NewPlayer());
}

void AudioManager::Reset()
{
    StopMusicAndUnload();
    musicPlayer->DestroyObject();
    musicPlayer = std::make_unique<MusicPlayer>();

    // A counted stop hands the player back to the free list; each goes once.
    std::vector<SoundPlayer*> playing = activePlayers;
    for (SoundPlayer* p : playing)
        p->Stop(false);
    // Stopped players may now be in the free list and others still in the active one. Merging both
    // without duplicates keeps a player from being destroyed twice.
    std::vector<SoundPlayer*> all = activePlayers;
    for (SoundPlayer* p : freePlayers)
        if (std::find(all.begin(), all.end(), p) == all.end())
            all.push_back(p);
    activePlayers.clear();
    freePlayers.clear();
    for (SoundPlayer* p : all)
        DestroyPlayer(p);

    for (const std::string& key : temporaryClipKeys)
    {
        auto it = clipCache.find(key);
        // A name that temporary banks share is listed more than once, so a later pass may find it
        // gone. A key that a permanent bank also holds stays cached.
        if (it == clipCache.end() || permanentClipKeys.count(key) != 0)
            continue;
        if (it->second && it->second->clip)
            Audio().UnloadClip(it->second->clip);
        clipCache.erase(it);
    }
    temporaryClipKeys.clear();
    // Forgetting the temporary banks lets a later load fill the cache again; permanent banks stay
    // known.
    temporaryBanks.clear();
}

// The second number is the total of active and free players: 3 active and 13 free print 3 and 16.
// A depth of 2 indents by four spaces, and a negative depth by none.
void AudioManager::DumpState(std::string& text, int32_t depth) const
{
    text += std::string(size_t(std::max(depth, 0)) * 2, ' ');
    text += kDumpLabel;
    text += std::to_string(activePlayers.size());
    text += kDumpPoolLabel;
    text += std::to_string(activePlayers.size() + freePlayers.size());
    text += kLineEnd;
}

void AudioManager::Update()
{
    if (startBankPending)
    {
        startBankPending = false;
        LoadSoundBank(kStartBank, nullptr, true);
    }
    // A companion's stop changes the lists: walk a copy (kept from frame to
    // frame, so a frame with sounds playing makes none).
    updateCopy.assign(activePlayers.begin(), activePlayers.end());
    // The copy holds raw pointers, so nothing called from here may destroy a player, as Reset
    // does.
    for (SoundPlayer* p : updateCopy)
        p->UpdateCompanions();
    updateCopy.clear();
    musicPlayer->Update();
}

// Returns the play id, or 0 when muted, when the name is empty or has no cached clip, or when the
// same name was already requested in this frame.
int32_t AudioManager::PlaySound(const std::string& name, AudioTargetRef followTarget, bool loop, bool follow,
                                float volume, float pitch)
{
    if (soundMuted || name.empty())
        return 0;
    const int32_t h = NameHash(name);
    const int32_t frame = Audio().FrameCount();
    // One start per name and frame. In frame 120 the first request stores 120 and goes on, a
    // second one finds 120 and returns 0, and one in frame 121 overwrites the entry and goes on.
    // The frame is stored before the clip lookup, so a request without a clip counts too.
    auto [slot, added] = lastStartFrame.try_emplace(h, frame);
    if (!added)
    {
        if (slot->second == frame)
            return 0;
        slot->second = frame;
    }
    AudioClipEntryPtr entry = FindClip(name);
    if (!entry)
        return 0;
    SoundPlayer* player;
    if (!freePlayers.empty())
    {
        // Returned players join at the back, so the front one has been free the longest.
        player = freePlayers.front();
        freePlayers.erase(freePlayers.begin());
    }
    else
        player = NewPlayer();
    // A pooled player may carry values from its previous sound, so all of these are set before
    // Play. Without follow the target is dropped.
    player->SetFollowTarget(follow ? std::move(followTarget) : nullptr);
    player->SetClip(entry);
    player->SetVolume(volume);
    player->SetPan(0.0f);
    player->SetVolumeScale(soundVolume);
    player->SetPitch(pitch);
    return player->Play(loop, follow, true);
}

AudioClipEntryPtr AudioManager::FindClip(const std::string& name)
{
    if (name.empty())
        return nullptr;
    constexpr size_t kPrefixLength = 4;
    static_assert(std::char_traits<char>::length(kClipKeyPrefix) == kPrefixLength);
    // The buffer keeps the prefix between calls to avoid building a new string per lookup. It is
    // shorter than four characters only before the first lookup; afterwards the resize cuts off
    // the last name, so a key of 4 + 6 characters shrinks to 4 before the next name is appended.
    if (keyBuilder.size() <= 3)
    {
        keyBuilder.clear();
        keyBuilder += kClipKeyPrefix;
    }
    keyBuilder.resize(kPrefixLength);
    keyBuilder += name;
    auto it = clipCache.find(keyBuilder);
    return it != clipCache.end() ? it->second : nullptr;
}

// Searches active players only, so the id of a sound that has ended and gone back to the pool
// finds nothing. Id 0 is what a refused PlaySound returns and never matches.
SoundPlayer* AudioManager::FindPlayer(int32_t playId) const
{
    if (playId == 0)
        return nullptr;
    for (SoundPlayer* p : activePlayers)
        if (p->GetPlayId() == playId)
            return p;
    return nullptr;
}

bool AudioManager::IsSoundPlaying(int32_t playId) const
{
    SoundPlayer* p = FindPlayer(playId);
    return p != nullptr && p->IsPlaying();
}

bool AudioManager::StopSound(int32_t playId)
{
    SoundPlayer* p = FindPlayer(playId);
    if (p == nullptr)
        return false;
    // Stopping can take the player out of the active list, which is fine here because the search
    // loop has already ended.
    p->Stop(false);
    return true;
}

bool AudioManager::PauseSound(int32_t playId)
{
    SoundPlayer* p = FindPlayer(playId);
    if (p == nullptr)
        return false;
    p->Pause();
    return true;
}

bool AudioManager::ResumeSound(int32_t playId)
{
    SoundPlayer* p = FindPlayer(playId);
    if (p == nullptr)
        return false;
    p->Resume();
    return true;
}

bool AudioManager::FadeOutSound(int32_t playId)
{
    SoundPlayer* p = FindPlayer(playId);
    if (p == nullptr)
        return false;
    p->FadeOut();
    return true;
}

bool AudioManager::SetPlayVolume(int32_t playId, float volume)
{
    SoundPlayer* p = FindPlayer(playId);
    if (p == nullptr)
        return false;
    p->SetVolumeScale(soundVolume);
    p->SetVolume(volume);
    return true;
}

bool AudioManager::SetSoundFollowTarget(int32_t playId, AudioTargetRef target)
{
    SoundPlayer* p = FindPlayer(playId);
    if (p == nullptr)
        return false;
    p->SetFollowTarget(std::move(target));
    return true;
}

void AudioManager::PauseAllSounds()
{
    for (SoundPlayer* p : activePlayers)
        if (p->IsPlaying())
            p->Pause();
}

// Resumes sounds paused one by one through PauseSound as well, since nothing records which call
// paused them.
void AudioManager::ResumeAllSounds()
{
    for (SoundPlayer* p : activePlayers)
        if (p->IsPaused())
            p->Resume();
}

// Free players are left alone because PlaySound gives them the stored volume when they are next
// used.
void AudioManager::SetSoundVolume(float v)
{
    soundVolume = v;
    for (SoundPlayer* p : activePlayers)
        p->SetVolumeScale(v);
}

void AudioManager::LoadSoundBank(const std::string& bank, SoundBankLoaded callback, bool permanent)
{
    if (bank.empty())
        return;
    // A permanent bank is answered at once, inside this call. A temporary one goes through the
    // bundle load again, and OnSoundBankLoaded then skips its clips.
    if (std::find(permanentBanks.begin(), permanentBanks.end(), bank) != permanentBanks.end())
    {
        if (callback)
            callback(bank);
        return;
    }
    Audio().LoadBundle(
        BankBundleName(bank),
        [](const BundleHandlePtr& handle, const BundleArgs& args) {
            // Looks the manager up again when the bundle arrives, because it may have been reset
            // in the meantime.
            if (AudioManager* m = get_Instance())
                m->OnSoundBankLoaded(handle, args);
        },
        BundleArgs{bank, permanent, std::move(callback)});
}

void AudioManager::OnSoundBankLoaded(const BundleHandlePtr& handle, const BundleArgs& args)
{
    // Without a handle the bank is not registered and its callback does not run.
    if (!handle || args.size() < 2)
        return;
    // The order and exact types must match the arguments packed by LoadSoundBank; a different type
    // makes the cast throw.
    const std::string bank = std::any_cast<std::string>(args[0]);
    const bool permanent = std::any_cast<bool>(args[1]);
    const bool known = std::find(permanentBanks.begin(), permanentBanks.end(), bank) != permanentBanks.end() ||
                       std::find(temporaryBanks.begin(), temporaryBanks.end(), bank) != temporaryBanks.end();
    if (!known)
    {
        // Registered before the bundle is looked at: a failed bank stays known.
        (permanent ? permanentBanks : temporaryBanks).push_back(bank);
        BundleRef bundle = handle->GetBundle();
        if (IsAlive(bundle))
        {
            for (const AssetRef& asset : Audio().LoadAllAssets(bundle))
            {
                // A bank may hold nothing but clips: an empty asset or one of another kind throws.
                AudioClipRef clip = asset ? Audio().AsClip(asset) : nullptr;
                if (!clip)
                    throw InvalidCastError("Specified cast is not valid.");
                const std::string key = ClipKey(bank, clip->Name());
                // The first clip cached under a name wins, whichever bank it came from. The key is
                // still recorded below for this bank, so a permanent bank protects a clip that a
                // temporary bank cached first.
                if (clipCache.count(key) == 0)
                    clipCache.emplace(key, std::make_shared<AudioClipEntry>(AudioClipEntry{clip->Name(), clip}));
                if (permanent)
                    permanentClipKeys.insert(key);
                else
                    temporaryClipKeys.push_back(key);
            }
        }
        // The clips stay loaded.
        Audio().UnloadBundle(handle, false);
    }
    // Also runs for a bank that was already known or whose bundle was not alive, so the callback
    // does not prove that clips were loaded. The pointer form of the cast gives null on a wrong
    // type instead of throwing.
    if (args.size() == 3)
        if (const auto* cb = std::any_cast<SoundBankLoaded>(&args[2]); cb != nullptr && *cb)
            (*cb)(bank);
}

void AudioManager::SetMusicLevel(float level)
{
    musicLevel = level;
    musicMuted = level <= 0.0f;
    ApplyMusicVolume();
}

void AudioManager::ApplyMusicVolume()
{
    // The level and the player's setting multiply: a level of 0.5 with a setting of 0.8 gives 0.4.
    musicPlayer->SetVolume(musicLevel * Audio().MusicVolumeSetting());
}

// Leaves musicLevel untouched, so unmuting can work out the volume again.
void AudioManager::SetMusicMuted(bool mute)
{
    if (mute)
    {
        musicPlayer->SetVolume(0.0f);
        musicMuted = true;
    }
    else
    {
        musicPlayer->SetVolume(musicLevel * Audio().MusicVolumeSetting());
        musicMuted = false;
    }
}

void AudioManager::PreloadMusic(const std::string& name)
{
    if (!name.empty())
        musicPlayer->Preload(name);
}

bool AudioManager::PlayMusic(const std::string& name)
{
    return !name.empty() && musicPlayer->Play(name);
}

bool AudioManager::PlayMusicFaded(const std::string& name, float target, float seconds)
{
    return !name.empty() && musicPlayer->PlayFaded(name, target, seconds);
}

bool AudioManager::PlayMusicNow(const std::string& name)
{
    return !name.empty() && musicPlayer->PlayNow(name);
}

void AudioManager::StopMusicAndUnload()
{
    musicPlayer->Stop(false);
    musicPlayer->UnloadAll();
}

// Compares pointers, so a second wrapper around the same engine camera counts as another camera.
// Unregistering needs the very reference that was registered.
bool AudioManager::RegisterCamera(const AudioCameraRef& camera)
{
    auto& list = cameras();
    if (!camera || std::find(list.begin(), list.end(), camera) != list.end())
        return false;
    list.push_back(camera);
    return true;
}

bool AudioManager::UnregisterCamera(const AudioCameraRef& camera)
{
    auto& list = cameras();
    auto it = std::find(list.begin(), list.end(), camera);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

AudioCameraRef AudioManager::FindCameraForLayer(int32_t layer)
{
    // Layer 5 gives the bit value 32. The index wraps at 32, so layer 33 tests the same bit as
    // layer 1, and the unsigned shift keeps layer 31 well defined.
    const int32_t bit = int32_t(1u << (uint32_t(layer) & 31u));
    // The earliest registered match wins. Dead cameras are skipped before their mask is read, but
    // stay listed until unregistered.
    for (const AudioCameraRef& c : cameras())
        if (c && c->Alive() && (c->CullingMask() & bit) != 0)
            return c;
    return nullptr;
}

void AudioManager::AddActive(SoundPlayer* player)
{
    // A restart of a playing player must not list it twice: one hand-back
    // would then leave it both active and free.
    if (std::find(activePlayers.begin(), activePlayers.end(), player) == activePlayers.end())
        activePlayers.push_back(player);
}

void AudioManager::ReturnToPool(SoundPlayer* player)
{
    auto it = std::find(activePlayers.begin(), activePlayers.end(), player);
    // A player that is not active is ignored, so handing one back twice cannot list it as free
    // twice.
    if (it == activePlayers.end())
        return;
    activePlayers.erase(it);
    freePlayers.push_back(player);
}

} // namespace zz::game
