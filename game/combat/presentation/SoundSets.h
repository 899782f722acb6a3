#pragma once
// Sound sets: a list of clips played one at a time, never the same clip
// twice in a row when there are several, with a random pitch in a range.
// The library caches the sets by name. Presentation only: the engine's
// random numbers choose, so the simulation step never calls this.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "game/shared/EventListeners.h"

namespace ZazavEngine
{
class Transform;
}

namespace zz::game
{

// The engine's Random by default; suites install their own.
struct PresentationRandom
{
    static int32_t Range(int32_t min, int32_t maxExclusive);
    static float Range(float min, float max);
    static inline int32_t (*rangeInt)(int32_t, int32_t) = nullptr;
    static inline float (*rangeFloat)(float, float) = nullptr;
};

class SoundSet
{
public:
    std::vector<std::string> clips;
    float volume = 1.0f;
    float pitchMin = 1.0f;
    float pitchMax = 1.0f;
    int32_t channelFlag = 0;
    int32_t lastIndex = -1;
    std::string name;

    // The audio's handle, or -1 when there is nothing to play.
    int32_t PlayRandom(ZazavEngine::Transform* emitter, int32_t option);
};

class SoundSetAsset
{
public:
    SoundSet set;
    int32_t PlayRandom(ZazavEngine::Transform* emitter, int32_t option) { return set.PlayRandom(emitter, option); }
    int32_t PlayRandom(ZazavEngine::Transform* emitter) { return set.PlayRandom(emitter, 0); }
};

class SoundSetLibrary
{
public:
    static constexpr const char* kResourceFolder = "SoundSets/";
    static constexpr const char* kDroppedWarning = "SoundSetLibrary: a released sound set was dropped: ";
    static constexpr const char* kWrongTypeWarning = "SoundSetLibrary: not a sound set: ";
    static constexpr const char* kMissingWarning = "SoundSetLibrary: no sound set named ";

    enum class LoadResult
    {
        None,
        SoundSet,
        OtherType
    };
    // The asset manager's load of a resource path; the default loads nothing.
    static inline LoadResult (*load)(const std::string& path, SoundSetAsset& out) = nullptr;
    // The asset manager forgets the cached resource of a path.
    static inline void (*forget)(const std::string& path) = nullptr;

    // The asset manager's resource load: a sound set is a text asset of
    // "key=value" lines (clips as a comma list, volume, pitchMin, pitchMax,
    // channelFlag); other objects and other texts are another type.
    static LoadResult LoadFromAssets(const std::string& path, SoundSetAsset& out);
    static void ForgetInAssets(const std::string& path);
    // False when the text is no sound set (no clips line, an unknown key or
    // a bad number); `out` is then unchanged.
    static bool Parse(std::string_view text, SoundSet& out);
    // The asset manager's load and forget.
    static void UseAssetManager();

    static SoundSetAsset* Find(const std::string& name);
    static int32_t PlayByName(const std::string& name, ZazavEngine::Transform* emitter, int32_t option);
    static void ReleaseAll();
    // A cached entry whose asset went away.
    static void DropAsset(const std::string& name) { Cache()[name].reset(); }
    static size_t CachedCount() { return Cache().size(); }

private:
    static std::map<std::string, std::unique_ptr<SoundSetAsset>>& Cache();
};

// Plays a sound when an event of its id is posted, at once or after a
// delay of real time.
class EventSoundPlayer : public ZazavEngine::MonoBehaviour, public IEventListener
{
public:
    int32_t eventId = 0;
    std::string soundName;
    float volume = 1.0f;
    float pitch = 1.0f;
    float delay = 0;

    void OnEnable();
    void OnDisable();
    void OnEvent(int32_t id, script::ArrayOf<script::Object*> args) override;
    void PlayNow();
};

} // namespace zz::game
