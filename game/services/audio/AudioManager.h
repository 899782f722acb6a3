#pragma once
// The game's single owner of sound playback (not the engine's audio
// manager): a pool of sound players for effects, a clip cache filled from
// sound banks (asset bundles), the music player, the volume model (a sound
// volume on every pooled player, a music level that fades move, times the
// music volume setting) and a registry of cameras for panning. Sounds play
// by name; callers hold play ids, never clips.
//
// A plain object: its Update (run once a frame by the root object's
// behaviour) only drives the players' companions and the music fader.
// Main thread only; no locks.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/services/audio/MusicPlayer.h"
#include "game/services/audio/SoundPlayer.h"

namespace zz::game
{

using SoundBankLoaded = std::function<void(const std::string& bank)>;

class AudioManager
{
public:
    static constexpr const char* kRootName = "AudioRoot";
    // The sound bank's bundle is "sounds/" + bank; its clips are cached
    // under "snd/" + clip name, which is the lookup key prefix + name.
    static constexpr const char* kBankBundlePrefix = "sounds/";
    static constexpr const char* kClipKeyPrefix = "snd/";
    static constexpr const char* kDumpLabel = "AudioManager active ";
    static constexpr const char* kDumpPoolLabel = " pooled ";
    static constexpr const char* kLineEnd = "\n";
    static constexpr int32_t kPoolSize = 8;

    static AudioManager* get_Instance() { return instance.get(); }
    static void Init();
    // The game's start-up: Init and a filled pool; the permanent start bank
    // is asked for on the manager's first frame, once the engine runs.
    static constexpr const char* kStartBank = "common";
    static void StartUp();
    // Forgets the instance (tests and the process's end).
    static void ResetInstance();
    // Name hash of the once-per-frame rule (FNV-1a over the UTF-8 bytes).
    static int32_t NameHash(const std::string& name);
    static std::string BankBundleName(const std::string& bank);
    static std::string ClipKey(const std::string& bank, const std::string& clipName);

    AudioManager();
    ~AudioManager();
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    void PrefillPool();
    void Reset();
    void DumpState(std::string& text, int32_t depth) const;
    void Update();
    bool startBankPending = false;

    int32_t PlaySound(const std::string& name, AudioTargetRef followTarget = nullptr, bool loop = false,
                      bool follow = false, float volume = 1.0f, float pitch = 1.0f);
    bool HasClip(const std::string& name) { return FindClip(name) != nullptr; }
    AudioClipEntryPtr FindClip(const std::string& name);
    SoundPlayer* FindPlayer(int32_t playId) const;
    bool IsSoundPlaying(int32_t playId) const;
    bool StopSound(int32_t playId);
    bool PauseSound(int32_t playId);
    bool ResumeSound(int32_t playId);
    bool FadeOutSound(int32_t playId);
    bool SetPlayVolume(int32_t playId, float volume);
    bool SetSoundFollowTarget(int32_t playId, AudioTargetRef target);
    void PauseAllSounds();
    void ResumeAllSounds();
    void SetSoundMuted(bool muted) { soundMuted = muted; }
    bool IsSoundMuted() const { return soundMuted; }
    float GetSoundVolume() const { return soundVolume; }
    void SetSoundVolume(float v);
    void LoadSoundBank(const std::string& bank, SoundBankLoaded callback, bool permanent);
    void OnSoundBankLoaded(const BundleHandlePtr& handle, const BundleArgs& args);

    // Music.
    float GetMusicLevel() const { return musicLevel; }
    void SetMusicLevel(float level);
    void ApplyMusicVolume();
    void SetMusicMuted(bool mute);
    bool IsMusicMuted() const { return musicMuted; }
    void FadeMusicTo(float target, float seconds) { musicPlayer->FadeTo(target, seconds); }
    void FadeInMusic() { musicPlayer->FadeIn(); }
    void PreloadMusic(const std::string& name);
    bool PlayMusic(const std::string& name);
    bool PlayMusicFaded(const std::string& name, float target, float seconds);
    bool PlayMusicNow(const std::string& name);
    void PauseMusic() { musicPlayer->Pause(); }
    void ResumeMusic() { musicPlayer->Resume(); }
    void StopMusic(bool force) { musicPlayer->Stop(force); }
    void StopMusicAndUnload();
    MusicPlayer& GetMusicPlayer() { return *musicPlayer; }

    // Cameras (the AudioCamera components' cameras, in registration order).
    static bool RegisterCamera(const AudioCameraRef& camera);
    static bool UnregisterCamera(const AudioCameraRef& camera);
    static AudioCameraRef FindCameraForLayer(int32_t layer);
    static std::vector<AudioCameraRef>& cameras();

    // For the sound players.
    void AddActive(SoundPlayer* player);
    void ReturnToPool(SoundPlayer* player);

    const std::vector<SoundPlayer*>& ActivePlayers() const { return activePlayers; }
    const std::vector<SoundPlayer*>& FreePlayers() const { return freePlayers; }
    size_t CachedClipCount() const { return clipCache.size(); }
    const std::vector<std::string>& PermanentBanks() const { return permanentBanks; }
    const std::vector<std::string>& TemporaryBanks() const { return temporaryBanks; }

private:
    SoundPlayer* NewPlayer();
    void DestroyPlayer(SoundPlayer* player);

    static inline std::unique_ptr<AudioManager> instance;

    std::unique_ptr<MusicPlayer> musicPlayer;
    std::unordered_map<std::string, AudioClipEntryPtr> clipCache;
    std::vector<SoundPlayer*> activePlayers;
    std::vector<SoundPlayer*> freePlayers;
    std::vector<SoundPlayer*> updateCopy; // Update's copy of activePlayers
    float musicLevel = 0.0f;
    float soundVolume = 0.0f;
    AudioNodeRef root;
    std::unordered_map<int32_t, int32_t> lastStartFrame;
    bool musicMuted = false;
    std::vector<std::string> temporaryClipKeys;
    // Keys a permanent bank added: a temporary bank naming the same clip
    // must not unload it at the next reset.
    std::unordered_set<std::string> permanentClipKeys;
    std::vector<std::string> permanentBanks;
    std::vector<std::string> temporaryBanks;
    bool soundMuted = false;
    // Every pooled player the manager made, active or free.
    std::vector<std::unique_ptr<SoundPlayer>> owned;
    std::string keyBuilder;
};

// While enabled, its camera is in the manager's camera list.
class AudioCamera
{
public:
    explicit AudioCamera(AudioCameraRef camera) : camera_(std::move(camera)) {}
    void OnEnable() { AudioManager::RegisterCamera(camera_); }
    void OnDisable() { AudioManager::UnregisterCamera(camera_); }

private:
    AudioCameraRef camera_;
};

} // namespace zz::game
