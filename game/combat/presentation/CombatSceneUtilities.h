#pragma once
// Small utilities beside the combat scene: the rule of two meeting combat
// states, the camera rig, follower and focus views, the preview model
// turntable, keyed text records and the debug line of a timed entry.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine-api/Color.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector3.h"
#include "game/data/KeyValueArchive.h"
#include "game/effects/CameraControl.h"
#include "game/network/encoding/KernelText.h"
#include "game/scene/ExchangeRule.h"

namespace ZazavEngine
{
class Camera;
class Transform;
} // namespace ZazavEngine

namespace zz::game
{

class AreaParams;
class PairEffectRecord;

class StateClashRule
{
public:
    static constexpr int32_t kHitEvent = 800;

    StateClashRule() = default;
    // Copies the rule row in field order; colours from their texts.
    explicit StateClashRule(const PairEffectRecord& row);
    // No advantage either way.
    static StateClashRule Neutral();
    // The attack is stopped: no damage to either side.
    static StateClashRule Blocked();
    // As the hit resolution reads it.
    ExchangeRule ToExchangeRule() const;

    int32_t firstOutcome = 0;
    int32_t firstStatKind = 0;
    bool firstStatSet = false;
    int32_t firstValue = 0;
    ZazavEngine::Color firstFlashColour{0, 0, 0, 1};
    float firstFlashSeconds = 0;
    int32_t secondOutcome = 0;
    int32_t secondStatKind = 0;
    bool secondStatSet = false;
    ZazavEngine::Color secondFlashColour{0, 0, 0, 1};
    float secondFlashSeconds = 0;
    int32_t eventArgument = 0;
    bool postEvent = false;
};

// Stands between its target and the scene camera, facing the target.
class CameraOrbitRig : public ZazavEngine::MonoBehaviour
{
public:
    int32_t id = -1;
    ZazavEngine::Transform* target = nullptr;
    float distance = 20.0f;
    float secondDistance = 5.0f;

    void Place(ZazavEngine::Transform* targetTransform);
    // The placement from the two positions: position and look direction.
    static ZazavEngine::Vector3 PlaceBetween(const ZazavEngine::Vector3& targetPosition,
                                             const ZazavEngine::Vector3& cameraPosition, float distance,
                                             ZazavEngine::Vector3& lookDirection);
};

// Takes the scene camera's place and field of view.
class SceneCameraFollower : public CameraControl
{
public:
    void Sync();
};

class FocusCamera : public CameraControl
{
public:
    std::shared_ptr<AreaParams> focusArea;
    ZazavEngine::Vector3 lookOffset{0, 0, 0};
    ZazavEngine::Vector3 positionOffset{0, 0, 0};
    std::array<float, 4> areaValue{0, 0, 0, 0};
    float fieldOfView = 60.0f;
    float nearOffset = 0;
    float farOffset = 0;

    // The focus area, or the camera views' default one.
    const AreaParams* GetArea() override;
    void FocusOn(ZazavEngine::Transform* targetTransform);
};

class ModelTurntable : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr int32_t kLeftArrow = 276;
    static constexpr int32_t kRightArrow = 275;
    static constexpr float kRadiansToDegrees = 57.29578f;

    float damping = 0.5f;
    float dragFactor = 1.0f;
    float keyAcceleration = 2.0f;
    float maximumSpeed = 10.0f;
    bool dragging = false;
    ZazavEngine::Camera* camera = nullptr;
    ZazavEngine::Vector3 lastDragPoint{0, 0, 0};
    ZazavEngine::Vector3 rotation{0, 0, 0};
    ZazavEngine::Vector3 angularVelocity{0, 0, 0};

    void Start();
    void SetDragging(bool value);
    void Reset();
    void Update();
    // One frame without dragging: the keys' acceleration, then the spin and
    // its damping; the Euler angles move by the spin.
    void StepKeys(bool leftHeld, bool rightHeld, float smoothDeltaTime, ZazavEngine::Vector3& euler);

private:
    ZazavEngine::Vector3 DragPoint();
};

// Two texts under two fixed keys, read from and written to keyed text.
class KeyedTextPair
{
public:
    static constexpr const char16_t* kFirstKey = u"First";
    static constexpr const char16_t* kSecondKey = u"Second";
    Text first;
    Text second;
    static KeyedTextPair FromText(NullableText text);
    void Serialize(KeyValueArchive& archive);
};

class KeyedCaption
{
public:
    static constexpr const char16_t* kTitleKey = u"Title";
    static constexpr const char16_t* kBodyKey = u"Body";
    Text title;
    Text body;
    static KeyedCaption FromText(NullableText text);
    void Serialize(KeyValueArchive& archive);
};

// A record read from keyed text that keeps nothing of it.
class KeyedMarker
{
public:
    static KeyedMarker FromText(NullableText text);
    void Serialize(KeyValueArchive&) {}
};

struct TimedEntryDebug
{
    static constexpr const char* kLabel = "timed ";
    static constexpr const char* kSeparator = "s value ";
    static constexpr const char* kEnd = "\n";
    static constexpr const char* kGoneMarker = " (object gone)";
    // Nothing once the time ran out.
    static void AppendLine(std::string& text, int32_t depth, float remaining, int32_t value, bool objectGone);
};

} // namespace zz::game
