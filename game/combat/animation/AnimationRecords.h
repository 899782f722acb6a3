#pragma once
// The animation player's value records (copied byte for byte into the frame
// snapshots) and the clip data it is initialised from. Integers and Fixed
// decide; the float fields are presentation values or the engine state
// captured when a record is written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "game/data/actions/ActionSet.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{

struct AnimationTrackState
{
    int32_t frameCount = 0;
    int32_t frame = 0;
    int32_t weight = 0; // hundredths, 0..100
    int32_t lastEventFrame = 0;
    int32_t loopLimit = 0; // clip ends after which the clip holds; 0 loops for ever
    int32_t loopCount = 0;
    FixedVector3 loopDelta;   // root of the last frame minus that of the first
    FixedVector3 lastRootPos; // root of the frame whose motion was last taken
    uint8_t savedWrapMode = 0;
    uint8_t padding[3] = {};
    float savedTime = 0.0f;
    float savedWeight = 0.0f;
    float savedSpeed = 0.0f;

    void Reset() { *this = AnimationTrackState{}; }
};
static_assert(sizeof(AnimationTrackState) == 64 && std::is_trivially_copyable_v<AnimationTrackState>);
static_assert(offsetof(AnimationTrackState, loopDelta) == 24 && offsetof(AnimationTrackState, lastRootPos) == 36 &&
              offsetof(AnimationTrackState, savedWrapMode) == 48 && offsetof(AnimationTrackState, savedTime) == 52 &&
              offsetof(AnimationTrackState, savedSpeed) == 60);

struct AnimationPlayerState
{
    static constexpr uint8_t Running = 0;
    static constexpr uint8_t PauseNextTick = 1;
    static constexpr uint8_t PausedCounting = 2;
    static constexpr uint8_t Paused = 3;

    int32_t fadeStep = 0;
    FixedVector3 stepDelta;
    FixedVector3 rootMotion;
    int32_t speedPercentA = 100;
    int32_t speedPercentB = 100;
    int32_t subTick = 0; // 0..99
    uint8_t pauseMode = Running;
    uint8_t padding0[3] = {};
    int32_t pauseCount = 0;
    int16_t currentIndex = -1;
    uint8_t padding1[2] = {};
    float fadeRate = 0.0f;
    uint8_t reserved[8] = {};

    void Reset() { *this = AnimationPlayerState{}; }
};
static_assert(sizeof(AnimationPlayerState) == 64 && std::is_trivially_copyable_v<AnimationPlayerState>);
static_assert(offsetof(AnimationPlayerState, speedPercentA) == 28 && offsetof(AnimationPlayerState, pauseMode) == 40 &&
              offsetof(AnimationPlayerState, pauseCount) == 44 && offsetof(AnimationPlayerState, currentIndex) == 48 &&
              offsetof(AnimationPlayerState, fadeRate) == 52 && offsetof(AnimationPlayerState, reserved) == 56);

struct TimedAnimationEventState
{
    int32_t frame = 0;
    int32_t callbackIndex = -1;
};
static_assert(sizeof(TimedAnimationEventState) == 8 && std::is_trivially_copyable_v<TimedAnimationEventState>);

// Which axes of the clip's root contribute root motion.
struct RootMotionMask
{
    bool x = false;
    bool y = false;
    bool z = false;
    bool Any() const { return x || y || z; }
};

// One attachment value of a frame, handed on unchanged.
struct AttachmentValue
{
    int32_t first = 0;
    FixedVector3 vector;
    int32_t second = 0;
};

struct ClipFrame
{
    FixedVector3 rootPos;
    std::vector<AttachmentValue> attachmentValues;
};

struct ClipEntry
{
    std::string name;
    std::vector<ClipFrame> frames;
};

// The animation part of an action-state set.
struct AnimationClipData
{
    FixedVector3 rootOffset;
    std::vector<std::string> attachmentNames;
    std::vector<ClipEntry> clips;
};

// A frame event is an action's event line: Tick is its frame, KindName its
// name, Data its argument made from ArgumentText. Copying makes a fresh
// argument through the data-object registry.
using FrameEvent = ActionEvent;
using FrameEventList = std::vector<FrameEvent>;
inline FrameEvent CloneFrameEvent(const FrameEvent& event)
{
    return FrameEvent(event);
}

} // namespace zz::game
