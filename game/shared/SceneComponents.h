#pragma once
// Small components scenes and screens attach where needed, as game logic a
// behaviour drives (start and per-frame calls) over small game-owned
// interfaces: a widget tint from hue, saturation and value; a frame-by-frame
// sprite animation; a full-screen movie with a sound fade; an effect's
// texture on the object's material; the time window of a simulation-timed
// effect; a counter. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine-api/Color.h"

namespace zz::game
{

// ---- Hue, saturation, value.

struct HsvColor
{
    float h = 0, s = 0, v = 0, a = 1;
    bool Equals(float hue, float saturation, float value, float alpha) const
    {
        return h == hue && s == saturation && v == value && a == alpha;
    }
};

struct ColorUtil
{
    // Hue wrapped into [0, 1), saturation and value clamped to [0, 1].
    static ZazavEngine::Color HsvToColor(const HsvColor& hsv);
    // Hue in [0, 1); grey gives hue and saturation 0; alpha passes through.
    static HsvColor ColorToHsv(const ZazavEngine::Color& colour);
};

// The UIWidget the tint colours.
class ITintTarget
{
public:
    // The widget invalidates itself only when the colour changes.
    virtual void SetColor(const ZazavEngine::Color& colour) = 0;

protected:
    ~ITintTarget() = default;
};

class HsvTint
{
public:
    float hue = 0, saturation = 1, value = 1, alpha = 1;

    // The widget found on the same object (null when it is not one).
    void SetUp(ITintTarget* widget);
    // Null widget on the first colour change raises the null-reference error.
    void Update();

private:
    HsvColor holder;
    ITintTarget* target = nullptr;
    bool loaded = false;
};

// ---- Sprite frames.

class ISpriteDisplay
{
public:
    virtual void SetSprite(int32_t frameIndex) = 0;

protected:
    ~ISpriteDisplay() = default;
};

// The toolkit's real time and the engine's game time.
class IFrameClock
{
public:
    virtual float RealTime() = 0;
    virtual float GameTime() = 0;

protected:
    ~IFrameClock() = default;
};

class SpriteFrameAnimation
{
public:
    int32_t framesPerSecond = 20;
    bool ignoreTimeScale = true;
    int32_t frameCount = 0;
    bool loop = false;

    // The engine sprite renderer (shown at once) or else the toolkit 2D
    // sprite (its next sprite, applied on its next update); either may be null.
    void Start(IFrameClock* clock, ISpriteDisplay* renderer, ISpriteDisplay* sprite2D);
    void Update();

    int32_t GetFrame() const { return frame; }
    int32_t GetCompletedLoops() const { return completedLoops; }
    float GetNextChange() const { return nextChange; }

private:
    float Now() const;

    IFrameClock* clock = nullptr;
    ISpriteDisplay* renderer = nullptr;
    ISpriteDisplay* sprite2D = nullptr;
    int32_t frame = 0;
    float nextChange = 0;
    int32_t completedLoops = 0;
};

// ---- Movie playback.

class IMovieServices
{
public:
    virtual float GetVolume() = 0;
    virtual void FadeVolume(float target, float seconds) = 0;
    // Full screen, black background, control mode 2 (cancel on input),
    // scaling mode 1 (aspect fit); true when it played.
    virtual bool PlayFullScreenMovie(const std::string& path, int32_t controlMode, int32_t scalingMode) = 0;
    virtual void SetIntPreference(const std::string& key, int32_t value) = 0;

protected:
    ~IMovieServices() = default;
};

// One step per frame (each ends waiting for the end of the frame).
class MoviePlayback
{
public:
    static constexpr const char* kPlayedKey = "IntroMoviePlayed";
    static constexpr float kFadeSeconds = 0.5f;

    MoviePlayback(IMovieServices& services, std::string path, std::function<void()> done);
    // False once the callback has run.
    bool MoveNext();
    bool Played() const { return played; }

private:
    IMovieServices& services;
    std::string path;
    std::function<void()> done;
    float savedVolume = 0;
    bool played = false;
    int32_t step = 0;
};

// ---- Effect texture.

struct EffectDescriptor
{
    int32_t kind = 0;
    const void* texture = nullptr;
};

class IMaterialTexture
{
public:
    virtual const void* GetMainTexture() = 0;
    virtual void SetMainTexture(const void* texture) = 0;

protected:
    ~IMaterialTexture() = default;
};

class EffectTextureApplier
{
public:
    const EffectDescriptor* descriptor = nullptr;
    // The renderer's own material.
    void Update(IMaterialTexture& material);
};

// ---- Simulation-timed effect.

class ITimedEffect
{
public:
    virtual int32_t GetStartTick() const = 0;
    virtual float GetDurationSeconds() const = 0;
    // Start tick -1, its component reset, handed back to its owner.
    virtual void Stop() = 0;

protected:
    ~ITimedEffect() = default;
};

struct TimedEffectWindow
{
    // Stops the effect outside [start, start + duration x ticks per second].
    static void Update(ITimedEffect& effect, int32_t simTick, int32_t ticksPerSecond);
};

class Counter
{
public:
    void Reset() { count = 0; }
    void Increment() { ++count; }
    int32_t Get() const { return count; }

private:
    int32_t count = 0;
};

} // namespace zz::game
