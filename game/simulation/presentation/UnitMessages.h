#pragma once
// The fighter's own table of named messages: the ids its clips and scripted
// sequences send after the attachment group and the effect spawners had
// their turn. Camera close-ups and cuts with their release, timed switches
// and costume variants, status effects, fades and material swaps, the
// scaling of attachments, gravity and knockback, freezes, team signals,
// movers and screen or UI effects. Main thread only.
//
// The ids are one constexpr table sorted by id. An argument of the wrong
// type (or none) where an entry needs one logs a warning and answers false;
// nothing is changed.
#include <array>
#include <cstdint>
#include <string>

#include "engine-api/Color.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"
#include "game/data/actions/DataObjects.h"
#include "game/effects/CameraControl.h"
#include "game/simulation/kernel/FixedVector.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace zz::game
{
class Unit;

// Payloads. Names are ASCII.
struct CloseUpCameraMessage final : DataObject
{
    std::string attachName;
    float viewScale = 0.0f;
    bool areaSwitch = false;
    // The view's fog: colour, then start and end.
    std::array<float, 4> area{};
    std::array<float, 2> areaExtra{};
    float distance43 = 0.0f;
    float mirroredYaw = 0.0f;
    void Serialize(KeyValueArchive& archive) override;
};

struct CameraCutMessage final : DataObject
{
    float fieldOfView = 0.0f;
    float forwardDistance = 0.0f;
    float viewScale = 0.0f;
    void Serialize(KeyValueArchive& archive) override;
};

// One int32: a delay, a frame count or a count.
struct IntMessage final : DataObject
{
    int32_t value = 0;
    void Serialize(KeyValueArchive& archive) override;
};

struct BoolMessage final : DataObject
{
    bool value = false;
    void Serialize(KeyValueArchive& archive) override;
};

// A name: an effect or an attach point.
struct NameMessage final : DataObject
{
    std::string name;
    void Serialize(KeyValueArchive& archive) override;
};

struct VectorMessage final : DataObject
{
    ZazavEngine::Vector3 value{0, 0, 0};
    void Serialize(KeyValueArchive& archive) override;
};

struct FixedVectorMessage final : DataObject
{
    FixedVector3 value;
    void Serialize(KeyValueArchive& archive) override;
};

struct VariantMessage final : DataObject
{
    int32_t frames = 0;
    bool selectA = false;
    int32_t valueA = 0;
    bool selectB = false;
    int32_t valueB = 0;
    void Serialize(KeyValueArchive& archive) override;
};

struct ScreenEffectMessage final : DataObject
{
    std::string effectName;
    float duration = 0.0f;
    ZazavEngine::Color colour{0, 0, 0, 1};
    void Serialize(KeyValueArchive& archive) override;
};

struct SceneSoundMessage final : DataObject
{
    float first = 0.0f;
    float second = 0.0f;
    int32_t option = 0;
    float third = 0.0f;
    std::string sound;
    void Serialize(KeyValueArchive& archive) override;
};

struct UiEffectMessage final : DataObject
{
    std::string effectName;
    ZazavEngine::Vector3 position{0, 0, 0};
    ZazavEngine::Vector3 scale{1, 1, 1};
    void Serialize(KeyValueArchive& archive) override;
};

struct AttachmentScaleMessage final : DataObject
{
    FixedVector3 from;
    FixedVector3 to;
    std::string attachName;
    int32_t frames = 0;
    void Serialize(KeyValueArchive& archive) override;
};

struct EffectRequestMessage final : DataObject
{
    std::string name;
    int32_t side = 0;
    int32_t selection = 0;
    int32_t value = 0;
    int32_t chance = 0;
    void Serialize(KeyValueArchive& archive) override;
};

struct MoverMessage final : DataObject
{
    std::string moverName;
    FixedVector3 offsetA;
    FixedVector3 offsetB;
    bool snap = false;
    // Set by the sender; not part of the keyed text.
    script::Object* target = nullptr;
    void Serialize(KeyValueArchive& archive) override;
};

struct FadeSpec final : DataObject
{
    std::string shaderName;
    std::string anchorName;
    float duration = 0.0f;
    ZazavEngine::Color colour{1, 1, 1, 1};
    std::string texturePath;
    float startValue = 0.0f;
    float direction = 1.0f;
    float valueC = 0.0f;
    bool switchOn = false;
    float heightOffset = 0.0f;
    float valueD = 0.0f;
    void Serialize(KeyValueArchive& archive) override;
};

struct MaterialSwapSpec final : DataObject
{
    std::string path;
    int32_t holdTicks = 0;
    bool fadeIn = false;
    int32_t fadeInTicks = 0;
    bool fadeOut = false;
    int32_t fadeOutTicks = 0;
    void Serialize(KeyValueArchive& archive) override;
};

// Scene objects whose renderers show and hide with the fighters' overlays.
class StageOverlay : public ZazavEngine::MonoBehaviour
{
};

// The views the table pushes: a close-up under an attach point and a cut
// that starts where a battle view is.
class CloseUpView : public CameraControl
{
public:
    const AreaParams* GetArea() override { return hasArea ? &area : nullptr; }
    AreaParams area;
    bool hasArea = false;
};
class CutView : public CameraControl
{
public:
    void SetTarget(ZazavEngine::Transform* t) override { target = t; }
    ZazavEngine::Transform* GetTarget() override { return target; }
    ZazavEngine::Transform* target = nullptr;
};

// What the table reaches beyond the units, teams and camera manager. The
// default answers from the game root access and the battle loop's main
// hooks; neighbours not built yet (the camera's view scale and vector
// override, screen effects) do nothing.
class IUnitMessageServices
{
public:
    virtual ~IUnitMessageServices() = default;
    // False when there is no game root; roster is then untouched.
    virtual bool GetRosterUnit(int32_t side, Unit*& roster);
    virtual void SetViewScale(float scale) { (void)scale; }
    virtual void SetVectorOverride(ZazavEngine::Vector3 value, float w) { (void)value, (void)w; }
    virtual void StartScreenEffect(const ScreenEffectMessage& message) { (void)message; }
    // Adds a UiEffectPlayer to the unit's object with the message's effect.
    virtual void StartUiEffect(Unit& unit, const UiEffectMessage& message);
    // Runs a sequence once per due tick of the fixed ticker.
    virtual void StartTickSequence(script::IEnumerator routine);
    // Runs a sequence on the game's main behaviour, once per rendered frame.
    virtual void StartFrameSequence(script::IEnumerator routine);
    // Width / height of the screen.
    virtual float GetAspect();
    // The launch switch that lets fades run.
    virtual bool FadesAllowed();
};

struct UnitMessages
{
    static constexpr const char* kCloseUpViewName = "CloseUpView";
    static constexpr const char* kCutViewName = "CutView";
    static constexpr const char* kWrongArgumentWarning = "Unit.HandleMessage: wrong or missing argument for 0x";
    static constexpr const char* kNoCameraManagerWarning = "Unit.HandleMessage: no camera manager for 0x";
    static constexpr float kCloseUpFieldOfView = 25.0f;
    static constexpr float kFourThirds = 1.3333334f;

    struct Entry
    {
        uint32_t id;
        bool (*run)(Unit& unit, DataObject* argument);
    };
    static const std::array<Entry, 36>& Table();
    // The entry's result; false for an id not in the table.
    static bool Handle(Unit& unit, uint32_t id, DataObject* argument);
    // The view name of a side: the close-up name and the side's number.
    static std::string ViewNameOf(int32_t side);
    static void SetServices(IUnitMessageServices* value) { services = value; }
    static IUnitMessageServices& Services();
    // The view type a cut starts from (FixedView until set).
    static void SetCutSourceClass(script::Class* klass) { cutSourceClass = klass; }
    static void Install();

    static inline IUnitMessageServices* services = nullptr;
    static inline script::Class* cutSourceClass = nullptr;
};

void RegisterUnitMessageClasses(script::ImageBuilder& image);

} // namespace zz::game
