#pragma once
// A character model standing on a menu stage: loaded through a character
// preload item or taken from the showcase's caches, put under the anchor,
// pushed back when large, posed with an idle clip chosen by the shown
// screen, and driven by the model's animation events (camera pushes and
// cuts, part cameras, shakes, input pause). CharacterStand only poses a
// character already placed. The model, its actor and the scene are reached
// through small interfaces. Main thread only.
#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine-api/Quaternion.h"
#include "engine-api/Vector3.h"
#include "game/simulation/kernel/FixedVector.h"
#include "game/flow/scenes/CharacterPreload.h"

namespace zz::game
{

class IShowcaseActor
{
public:
    virtual ~IShowcaseActor() = default;
    virtual void Reset() = 0;
    virtual bool HasClip(const std::string& name) const = 0;
    virtual void PlayClip(const std::string& name) = 0;
    virtual void SetSpeed(float percent) = 0;
};

// A shown model with its unit view.
class IShowcaseModel
{
public:
    virtual ~IShowcaseModel() = default;
    virtual bool IsUnderAnchor() const = 0;
    // Parent to the anchor: zero local position, identity rotation, scale one.
    virtual void AttachToAnchor() = 0;
    virtual void Move(const ZazavEngine::Vector3& offset) = 0;
    virtual float LocalHeight() const = 0;
    virtual void SetActive(bool active) = 0;
    // The unit component's size, nullopt without one.
    virtual std::optional<float> UnitSize() const = 0;
    virtual void SetLayer(int32_t layer) = 0;
    virtual void EnableRenderers() = 0;
    virtual void ShowView() = 0;
    virtual IShowcaseActor* Actor() = 0;
};

// A position and rotation in the scene.
struct ShowcasePose
{
    ZazavEngine::Vector3 position{0, 0, 0};
    ZazavEngine::Quaternion rotation{0, 0, 0, 1};
};

// Data of the spawn-at-part event.
struct SpawnAtPartEvent
{
    std::string objectName;
    std::string part;
    bool snap = false;
};

// Data of the cinematic push event.
struct CinematicPushEvent
{
    float fieldOfView = 0.0f;
    float distance = 0.0f;
    float viewScale = 0.0f;
};

// Data of the camera-effect event: the scene camera manager's effect settings.
struct CameraEffectEvent
{
    std::any settings;
};

// Data of the timed-routine event.
struct TimedRoutineEvent
{
    float duration = 0.0f;
    std::any settings;
};

class IShowcaseModel;

class IShowcaseServices
{
public:
    virtual ~IShowcaseServices() = default;
    virtual bool HasAnchor() = 0;
    virtual bool AnchorActive() = 0;
    virtual ZazavEngine::Vector3 AnchorPosition() = 0;
    // The scene object the size offset pushes away from.
    virtual std::optional<ZazavEngine::Vector3> BackPoint() = 0;
    virtual void PlayAppearEffect() = 0;
    // Runs then after that many seconds (a routine on the showcase).
    virtual void After(float seconds, std::function<void()> then) = 0;
    virtual IShowcaseModel* LoadedModel(const CharacterPreloadItem& item) = 0;
    virtual void DeactivateOtherViews(IShowcaseModel* keep) = 0;
    virtual int32_t ShownState() = 0;
    // The idle flag of the character's row.
    virtual bool IdleFlag(int64_t characterId) = 0;
    virtual std::optional<CharacterAssetNames> ArtRowNames(int32_t id) = 0;
    virtual int32_t NameToLayer(const std::string& name) = 0;
    virtual void RegisterWithSceneQuery(IShowcaseModel* model) = 0;
    virtual float AspectRatio() = 0;
    virtual void Shake(float a, float b, int32_t count, float strength) = 0;
    // A part camera placed at localPosition under the named part, pushed.
    virtual void PushPartCamera(const std::string& part, const ZazavEngine::Vector3& localPosition, float fieldOfView,
                                bool popFirst, float viewScale) = 0;
    virtual void PopView(const std::string& name, float viewScale) = 0;
    virtual void SetInputPaused(bool paused) = 0;
    // The battle code's static camera switch: no cinematic camera while set.
    virtual bool StaticCameraSwitch() = 0;
    // A camera named kCinematicCameraName at the current view camera with its
    // field of view, moved forward by distance, given fieldOfView and aimed
    // at the showcase, pushed (view scale as for PushPartCamera).
    virtual void PushCinematicCamera(float fieldOfView, float distance, float viewScale) = 0;
    // Every renderer under every object of the scene's renderer-switch type.
    virtual void SetSceneRenderersVisible(bool visible) = 0;
    // Into the scene camera manager's screen effect (it warns without one).
    virtual void ApplyCameraEffect(const std::any& settings) = 0;
    // The routine of the settings, run on the game's main behaviour.
    virtual void RunTimedRoutine(const TimedRoutineEvent& settings) = 0;
    // The named part of the shown model, nullopt when it has none; the
    // showcase's own pose.
    virtual std::optional<ShowcasePose> PartPose(const std::string& part) = 0;
    virtual ShowcasePose OwnPose() = 0;
    // The scene query's ground height; Fixed::FromRaw(INT32_MIN) for none.
    virtual Fixed GroundHeight(const FixedVector3& at) = 0;
    virtual void SpawnObject(const std::string& objectName, const FixedVector3& position,
                             const ZazavEngine::Quaternion& rotation, IShowcaseModel* target) = 0;
    virtual void LogWarning(const std::string& message) = 0;
};

// Data of the part-camera event.
struct PartCameraEvent
{
    std::string part;
    bool popFirst = false;
    float viewScale = 0.0f;
};

class CharacterStand
{
public:
    int64_t characterId = 0;
    int32_t standIndex = 0;
    // Resets the actor, plays the idle clip and shows the view.
    void Pose(IShowcaseServices& services, IShowcaseModel& model);
};

class CharacterShowcase
{
public:
    static constexpr int64_t kNoCharacter = -1;
    static constexpr float kCachedDelay = 0.2f;
    static constexpr float kPartCameraFieldOfView = 25.0f;
    static constexpr float kFourByThree = 1.3333334f;
    static constexpr float kPartCameraBack = -1.64f;
    static constexpr const char* kDefaultIdle = "idle";
    static constexpr const char* kFirstClip = "appear";
    static constexpr const char* kPreviewClip = "idle_preview";
    static constexpr const char* kPreviewLayer = "Preview";
    static constexpr const char* kPartCameraName = "ShowcasePartCamera";
    static constexpr const char* kCinematicCameraName = "ShowcaseCinematicCamera";
    static constexpr const char* kNoGroundWarning = "CharacterShowcase: no ground under the spawn position ";
    static constexpr const char* kEventSpawnAtPart = "spawn_at_part";
    static constexpr const char* kEventCinematicPush = "cinematic_push";
    static constexpr const char* kEventCinematicEnd = "cinematic_end";
    static constexpr const char* kEventRendererSwitch = "renderer_switch";
    static constexpr const char* kEventCameraEffect = "camera_effect";
    static constexpr const char* kEventTimedRoutine = "timed_routine";
    static constexpr const char* kEventShake = "camera_shake";
    static constexpr const char* kEventPartCamera = "part_camera";
    static constexpr const char* kEventPartCameraEnd = "part_camera_end";
    static constexpr const char* kEventInputPause = "input_pause";

    // The key of a character value of halves (a, b): a × 100000 + b.
    static int64_t KeyOf(int64_t value);
    static std::map<int64_t, IShowcaseModel*>& modelsByKey();
    static std::map<int64_t, IShowcaseModel*>& modelsById();
    static void ClearCaches();
    static void CacheById(int64_t id, IShowcaseModel* model) { modelsById()[id] = model; }
    static void CacheByKey(int64_t value, IShowcaseModel* model) { modelsByKey()[KeyOf(value)] = model; }
    static void ForgetId(int64_t id) { modelsById().erase(id); }
    // The clip for the shown screen (2, 8, 6) and flag; the default when the
    // actor lacks it.
    static std::string PlayIdleClip(IShowcaseActor& actor, bool flag, int32_t shownState);

    explicit CharacterShowcase(IShowcaseServices& services) : services_(services) {}

    // The showcase has an appear effect to play for loaded models.
    bool appearEffect = true;
    std::function<void()> onShown;
    IShowcaseActor* actor = nullptr;
    std::unique_ptr<CharacterPreloadItem> loader;
    IShowcaseModel* model = nullptr;
    int32_t loadingId = 0;
    int64_t characterId = kNoCharacter;
    bool loading = false;

    void ShowValue(int64_t value, std::function<void()> callback);
    void ShowById(int32_t id, std::function<void()> callback, int32_t layer);
    void Hide();
    void PlayClip(const std::string& name);
    // True always; data of another type than the event expects does nothing.
    bool OnModelEvent(const std::string& name, const std::any& data);
    ZazavEngine::Vector3 SizeOffset(const IShowcaseModel& shown);
    // Creates the named object at the part's pose (the showcase's own when
    // the part is missing), on the ground when snap is set, for the target.
    void SpawnAtPart(const std::string& objectName, const std::string& part, bool snap, IShowcaseModel* target);

    void AttachCachedValue(IShowcaseModel* cached, std::function<void()> callback);
    void AttachCachedById(IShowcaseModel* cached, std::function<void()> callback);

private:
    class Loader;
    void StartLoad(const CharacterAssetNames& names, bool byValue, std::function<void()> callback);
    void OnLoaded(bool byValue);
    IShowcaseServices& services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace zz::game
