#pragma once
// The background music: one named looping track at a time on a sound
// player of its own (never in the manager's pool). Tracks load on demand
// from bundles through the asset manager, or synchronously from the
// resources, into the player's own clip cache. Every new track starts with
// a level fade: to 1 over one second, or to the caller's target.
//
// The music level lives in the audio manager; MusicLevelFader eases it on
// the pausable game clock. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "game/services/audio/SoundPlayer.h"

namespace zz::game
{

// Eases the manager's music level from its present value to a target;
// elapsed < 0 means idle.
class MusicLevelFader
{
public:
    void FadeTo(float target, float seconds);
    void FadeIn(float seconds) { FadeTo(1.0f, seconds); }
    void Update();
    bool IsFading() const { return elapsed >= 0.0f; }

    float startLevel = 0.0f;
    float targetLevel = 0.0f;
    float duration = 1.0f;
    float elapsed = -1.0f;
};

class MusicPlayer
{
public:
    static constexpr const char* kObjectName = "MusicPlayer";
    // In front of a track name: its bundle name, resource path and cache key.
    static constexpr const char* kKeyPrefix = "music/";
    // PlayNow also treats name + this as the current track.
    static constexpr const char* kNowSuffix = "_now";
    static constexpr const char* kMissingWarning = "Music track not found: ";

    MusicPlayer();
    ~MusicPlayer();
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    bool Play(const std::string& name);
    bool PlayFaded(const std::string& name, float target, float seconds);
    bool PlayNow(const std::string& name);
    void Preload(const std::string& name);
    void Pause();
    void Resume();
    void Stop(bool force);
    void UnloadAll();
    void SetVolume(float v);
    float GetVolume() const { return volume; }
    void FadeTo(float target, float seconds) { levelFader.FadeTo(target, seconds); }
    void FadeIn() { levelFader.FadeTo(1.0f, 1.0f); }

    // The fader's and the voice's per-frame work.
    void Update();
    // The music object goes (the manager's reset).
    void DestroyObject();

    const std::string& CurrentTrack() const { return currentTrack; }
    bool IsRunning() const { return running; }
    bool IsFadePending() const { return fadePending; }
    SoundPlayer& Player() { return *player; }
    MusicLevelFader& Fader() { return levelFader; }
    AudioClipEntryPtr FindCached(const std::string& name) const;

    void OnTrackLoaded(const BundleHandlePtr& handle, const BundleArgs& args);
    void OnTrackPreloaded(const BundleHandlePtr& handle, const BundleArgs& args);

private:
    bool Switch(const std::string& name, bool faded, float target, float seconds);
    void Request(const std::string& name, bool play);
    void StartPlayback();
    void LoadFromResources(const std::string& key);
    AudioClipRef ExtractTrack(const BundleHandlePtr& handle, const std::string& name);
    void Completed(const BundleHandlePtr& handle, const BundleArgs& args, bool play);

    MusicLevelFader levelFader;
    bool running = true;
    float volume = 0.0f;
    AudioNodeRef musicObject;
    std::unique_ptr<SoundPlayer> player;
    std::unordered_map<std::string, AudioClipEntryPtr> clipCache;
    std::string currentTrack;
    bool fadePending = false;
    float fadeTarget = 0.0f;
    float fadeSeconds = 0.0f;
    // Completions that arrive after this player was replaced do nothing.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

} // namespace zz::game
