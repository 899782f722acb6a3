#pragma once
// TouchInput: the swipe detector. Every finger that touches down gets a
// track; once a track's finger has moved minSwipeDistance pixels sideways
// within maxSwipeSeconds, one swipe is reported to the left or the right
// callback and the track ends. Tracks are reused slots, never shrunk. The
// process-wide touchEnabled switch (a user setting) silences the reports.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/Input.h"
#include "game/tools/PlayerInput.h"

namespace zz::game
{
struct SwipeConfig
{
    static constexpr const char* kDistanceKey = "MinSwipeDistance";
    static constexpr float kDefaultDistance = 60.0f;

    float minSwipeDistance = kDefaultDistance;
    float maxSwipeSeconds = 3.0f;
    // minSwipeDistance from the data tables' constants.
    static SwipeConfig FromConstants();
};

struct SwipeTrack
{
    bool isActive = false;
    int32_t fingerId = 0;
    float startTime = 0.0f;
    ZazavEngine::Vector2 startPosition{};
};

// Where a frame's touches and time come from; the engine by default.
class ITouchSource
{
public:
    virtual ~ITouchSource() = default;
    virtual void ReadTouches(std::vector<ZazavEngine::Touch>& out);
    virtual float Time();
};

class TouchInput : public ISwipeDetector
{
public:
    using Callback = void (*)(float startX, float startY, float endX, float endY, void* user);
    static constexpr const char* kTrackWarning = "TouchInput track: ";
    static constexpr const char* kTouchWarning = "TouchInput touch: ";

    TouchInput(SwipeConfig config, Callback left, Callback right, void* user = nullptr);

    void Update();
    void Poll() override { Update(); }

    static bool FindTouch(int32_t fingerId, const std::vector<ZazavEngine::Touch>& touches, ZazavEngine::Touch& out);
    static bool IsEnabled() { return touchEnabled; }
    static void SetEnabled(bool value) { touchEnabled = value; }

    // Diagnostics: the fields joined into one text, logged as a warning.
    static std::string DescribeTrack(const SwipeTrack& track);
    static std::string DescribeTouch(const ZazavEngine::Touch& touch);
    static void LogTrack(const SwipeTrack& track);
    static void LogTouch(const ZazavEngine::Touch& touch);

    // Makes the player input list build this detector, its two swipes
    // posted as the list's swipe events.
    static void Install();

    // Null puts the engine back.
    static void SetSource(ITouchSource* source);

    const std::vector<SwipeTrack>& GetTracks() const { return tracks; }
    const SwipeConfig& GetConfig() const { return config; }

private:
    SwipeConfig config;
    std::vector<SwipeTrack> tracks;
    Callback onSwipeLeft;
    Callback onSwipeRight;
    void* user;
    std::vector<ZazavEngine::Touch> touches;

    static inline bool touchEnabled = true;
};

} // namespace zz::game
