#pragma once
// A short cinematic moment between two fighters: the game clock slows, the
// field of view narrows, a sound plays and event 907 goes out; the camera
// stays beside the targets looking between them, drifting slowly; after
// 0.38 game-clock seconds the clock is restored, event 908 goes out and the
// camera stack returns to this view.
//
// The hold that suspends the teams' input is counted in simulation ticks
// (the duration times 60, from the next tick), never in rendered time, so
// a battle's ticks do not depend on the frame rate; and the engine time
// scale is left alone while the networked pacer owns it. Presentation only
// otherwise. Everything it reaches goes through ISlowMotionServices.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine-api/Vector3.h"

namespace zz::game
{

class ISlowMotionTarget
{
public:
    virtual ~ISlowMotionTarget() = default;
    virtual ZazavEngine::Vector3 Position() const = 0;
    // False for a target without a unit or its view.
    virtual bool HasUnitView() const = 0;
    // The view's attachment point of that name, or nullopt.
    virtual std::optional<ZazavEngine::Vector3> AttachmentPoint(const std::string& name) const = 0;
};

class ISlowMotionServices
{
public:
    virtual ~ISlowMotionServices() = default;
    virtual bool HasBlockingView() = 0;
    virtual void PostEvent(int32_t id) = 0;
    virtual void SetFieldOfView(float degrees) = 0;
    virtual ZazavEngine::Vector3 RandomInsideUnitSphere() = 0;
    virtual float GetTimeScale() = 0;
    virtual void SetTimeScale(float scale) = 0;
    // The networked pacer writes the time scale while it runs.
    virtual bool PacerOwnsTimeScale() = 0;
    // The game's hold flag for that many simulation ticks from the next.
    virtual void HoldForTicks(int32_t ticks) = 0;
    virtual void PlaySound(const std::string& name, float volume, float pitch) = 0;
    virtual float GameClockDelta() = 0;
    virtual ZazavEngine::Vector3 CameraPosition() = 0;
    virtual void SetCameraPose(const ZazavEngine::Vector3& position, const ZazavEngine::Vector3& lookDirection) = 0;
    virtual ZazavEngine::Vector3 RigForward() = 0;
    virtual bool Raycast(const ZazavEngine::Vector3& from, const ZazavEngine::Vector3& direction, float length,
                         const std::string& layer) = 0;
    virtual void SetViewScale(float scale) = 0;
    virtual void PopTo(bool withViewScale) = 0;
};

class SlowMotionCamera
{
public:
    static constexpr int32_t kBeginEvent = 907;
    static constexpr int32_t kEndEvent = 908;
    static constexpr const char* kSound = "se_slow_motion";
    static constexpr const char* kLayerName = "Stage";
    static constexpr float kSoundVolume = 0.65f;
    static constexpr float kSoundPitch = 1.0f;

    static inline float savedTimeScale = 1.0f;
    static void PostBegin(ISlowMotionServices& s) { s.PostEvent(kBeginEvent); }
    static void PostEnd(ISlowMotionServices& s) { s.PostEvent(kEndEvent); }

    explicit SlowMotionCamera(ISlowMotionServices& services) : services_(services) {}

    // Area (fog) settings of the view: (0, 30, 60, 0).
    float areaParams[4] = {0.0f, 30.0f, 60.0f, 0.0f};
    float slowTimeScale = 0.21f;
    float duration = 0.38f;
    float viewScale = 0.5f;
    float fieldOfView = 37.0f;
    std::string attachmentName = "head";
    float backDistance = 1.5f;
    float sideDistance = 5.0f;
    float driftSpeed = 3.5f;
    float lookDrop = 0.15f;
    float focusHeight = 0.5f;
    float lowRaise = 5.0f;
    float highRaise = 0.6f;
    float heightThreshold = 0.5f;
    float lookBlend = 0.25f;

    const ISlowMotionTarget* primaryTarget = nullptr;
    const ISlowMotionTarget* secondaryTarget = nullptr;
    ZazavEngine::Vector3 focusPoint{0, 0, 0};
    float attachHeight = 0.0f;
    float baseHeight = 0.0f;
    float elapsed = 0.0f;
    ZazavEngine::Vector3 sideOffset{0, 0, 0};
    ZazavEngine::Vector3 drift{0, 0, 0};
    bool finished = false;

    void Begin();
    // Raises std::logic_error for a secondary target without a unit view.
    void SetTargets(const std::vector<const ISlowMotionTarget*>& targets);
    void Update();
    void End();
    void Place();
    // duration × 60, truncated.
    int32_t HoldTicks() const;

private:
    ISlowMotionServices& services_;
    bool slowed_ = false;
};

} // namespace zz::game
