#pragma once
// Small behaviours beside the battle's simulation: an object that spins, a
// fader of the sound volume, and the naming helpers of the game's data
// assets. None takes part in a simulation step; the timed ones advance
// with the game clock's frame time. Main thread only.
#include <optional>
#include <string>
#include <vector>

#include "engine-api/Vector3.h"

namespace zz::game
{

// The sound manager's volume as the fader drives it: setting stores the
// value, mutes exactly when it is 0 or less, and applies it times the
// user's volume setting to the player.
class SoundVolume
{
public:
    virtual ~SoundVolume() = default;
    float GetVolume() const { return volume; }
    void SetVolume(float value);
    bool IsMuted() const { return muted; }
    float GetApplied() const { return applied; }

    float userSetting = 1.0f;

protected:
    virtual void Apply(float value) { applied = value; }

private:
    float volume = 1.0f;
    bool muted = false;
    float applied = 1.0f;
};

class VolumeFader
{
public:
    explicit VolumeFader(SoundVolume& target) : target_(target) {}

    float startVolume = 0.0f;
    float targetVolume = 0.0f;
    float duration = 1.0f;
    // -1: idle.
    float timer = -1.0f;

    void FadeTo(float target, float seconds);
    void FadeIn(float seconds) { FadeTo(1.0f, seconds); }
    // frameTime: the game clock's.
    void Update(float frameTime);
    bool IsIdle() const { return timer < 0.0f; }

private:
    SoundVolume& target_;
};

// The transform the spin turns, in its own space.
class ISpinTarget
{
public:
    virtual ~ISpinTarget() = default;
    virtual void RotateLocal(const ZazavEngine::Vector3& axis, float degrees) = 0;
};

class SpinBehaviour
{
public:
    float speed = 1.0f;
    ZazavEngine::Vector3 axis{0.0f, 0.0f, 0.0f};
    // frameTime: the game clock's.
    void Update(ISpinTarget& target, float frameTime) const;
};

struct NamedAsset
{
    static constexpr const char* kDerivedSuffix = "_asset";
    // The name up to its first '_'; a name without one is kept whole.
    static std::string BaseName(const std::string& objectName);
    static std::string DerivedName(const std::string& objectName) { return BaseName(objectName) + kDerivedSuffix; }
};

// A list of named entries with a scale (not the client data's NamedEntryList:
// one name for two classes of one program would break the one-definition rule).
struct ScaledEntryList
{
    struct Entry
    {
        std::string name;
        float first = 0.0f;
        float second = 0.0f;
        bool flag = false;
    };
    float scale = 1.0f;
    std::vector<Entry> entries;

    const Entry* Find(const std::string& name) const;
    // An entry of that name already there is left unchanged.
    void Add(const std::string& name, float first, float second, bool flag);
};

} // namespace zz::game
