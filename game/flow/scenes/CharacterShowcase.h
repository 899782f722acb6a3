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

#include "engine-api/Vector3.h"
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
