/*
 * Puts a character model on an anchor, starts its clip and turns the model's named events into
 * camera, input and spawn calls. A request first looks in one of two process-wide caches; a hit is
 * attached again, while a miss goes through StartLoad and a reusable loader to OnLoaded, which
 * places and caches the model. PlayClip, Hide and the events then work on the stored model and
 * actor. The caches hold raw pointers that keep no model alive, so they must be cleared when the
 * models go.
 */
#include "game/flow/scenes/CharacterShowcase.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <stdexcept>
#include <tuple>

namespace zz::game
{
using ZazavEngine::Vector3;

// The item whose completion handler is the showcase's.
class CharacterShowcase::Loader final : public CharacterPreloadItem
{
public:
    std::function<void()> onAllLoaded;
    void OnAssetLoaded() override
    {
        if (PendingCount() == 0 && onAllLoaded)
            onAllLoaded();
    }
};

// Joins the signed high and low halves into one decimal key: 0x0000000200000065 gives 2 * 100000 +
// 101 = 200101. Keys are distinct only while the low half stays within 0 to 99999, because a
// larger one runs into the digits of the high half.
int64_t CharacterShowcase::KeyOf(int64_t value)
{
    int64_t a = static_cast<int32_t>(static_cast<uint64_t>(value) >> 32);
    int64_t b = static_cast<int32_t>(static_cast<uint64_t>(value) & 0xffffffffu);
    return a * 100000 + b;
}

std::map<int64_t, IShowcaseModel*>& CharacterShowcase::modelsByKey()
{
    static std::map<int64_t, IShowcaseModel*> models;
    return models;
}

std::map<int64_t, IShowcaseModel*>& CharacterShowcase::modelsById()
{
    static std::map<int64_t, IShowcaseModel*> models;
    return models;
}

void CharacterShowcase::ClearCaches()
{
    modelsByKey().clear();
    modelsById().clear();
}

// States other than 2, 6 and 8 use kDefaultIdle. The same default replaces a clip the actor lacks
// and is itself played without a check. The result names the clip actually requested.
std::string CharacterShowcase::PlayIdleClip(IShowcaseActor& actor, bool flag, int32_t shownState)
{
    std::string clip = kDefaultIdle;
    switch (shownState)
    {
    case 2:
        clip = flag ? "idle_sub_a" : "idle_sub_b";
        break;
    case 8:
        clip = flag ? "idle_list_a" : "idle_list_b";
        break;
    case 6:
        clip = flag ? "idle_home_a" : "idle_home_b";
        break;
    default:
        break;
    }
    if (!actor.HasClip(clip))
        clip = kDefaultIdle;
    actor.PlayClip(clip);
    return clip;
}

void CharacterStand::Pose(IShowcaseServices& services, IShowcaseModel& model)
{
    if (IShowcaseActor* a = model.Actor())
    {
        a->Reset();
        CharacterShowcase::PlayIdleClip(*a, services.IdleFlag(characterId), services.ShownState());
    }
    model.ShowView();
}

// Shifts units larger than 2 along the line from the back point to the anchor, by the size above
// 2. With the anchor at the origin, the back point at (0, 0, -4) and size 3.5, the offset is (0,
// 0, 1.5). An unknown size or back point gives no shift.
Vector3 CharacterShowcase::SizeOffset(const IShowcaseModel& shown)
{
    std::optional<float> size = shown.UnitSize();
    if (!size || *size <= 2.0f)
        return {0, 0, 0};
    std::optional<Vector3> back = services_.BackPoint();
    if (!back)
        return {0, 0, 0};
    Vector3 toward = Vector3::Normalize(Vector3::op_Subtraction(services_.AnchorPosition(), *back));
    return Vector3::op_Multiply(toward, *size - 2.0f);
}

void CharacterShowcase::ShowValue(int64_t value, std::function<void()> callback)
{
    // Set before any loading, because OnLoaded builds the cache key and picks the idle clip from
    // it.
    characterId = value;
    auto cached = modelsByKey().find(KeyOf(value));
    if (cached != modelsByKey().end())
    {
        IShowcaseModel* found = cached->second;
        std::weak_ptr<bool> token = alive_;
        // The pointer found now is the one attached later, so the model has to outlive the delay.
        // The token covers only the showcase itself.
        services_.After(kCachedDelay,
                        [this, token, found, callback]
                        {
                            if (!token.expired())
                                AttachCachedValue(found, callback);
                        });
        return;
    }
    if (appearEffect)
        services_.PlayAppearEffect();
    loadingId = static_cast<int32_t>(value & 0xffffffff);
    StartLoad(CharacterPreloadGroup::BuildAssetNames(loadingId, true), true, std::move(callback));
}

// Leaves characterId alone: this path has its own cache, keyed by the plain id, and plays the
// fixed kPreviewClip.
void CharacterShowcase::ShowById(int32_t id, std::function<void()> callback, int32_t layer)
{
    auto cached = modelsById().find(id);
    if (cached != modelsById().end())
    {
        AttachCachedById(cached->second, std::move(callback));
        if (cached->second != nullptr)
            cached->second->SetLayer(layer);
        return;
    }
    std::optional<CharacterAssetNames> names = services_.ArtRowNames(id);
    if (!names)
        throw std::runtime_error("CharacterShowcase: no art row for id " + std::to_string(id));
    loadingId = id;
    StartLoad(*names, false, std::move(callback));
}

void CharacterShowcase::StartLoad(const CharacterAssetNames& names, bool byValue, std::function<void()> callback)
{
    if (!loader)
        loader = std::make_unique<Loader>();
    onShown = std::move(callback);
    std::weak_ptr<bool> token = alive_;
    static_cast<Loader*>(loader.get())->onAllLoaded = [this, token, byValue]
    {
        if (!token.expired() && loading)
            OnLoaded(byValue);
    };
    // Also clears the state of the previous request. A late completion of that request then counts
    // only if its name is wanted now too.
    loader->InitFromNames(names);
    // Must precede StartLoading: loads completing at once reach onAllLoaded inside that call, and
    // it does nothing unless loading is true.
    loading = true;
    loader->StartLoading();
}

// onShown runs even if no model was placed, for example without an anchor, so it is no proof of a
// visible model.
void CharacterShowcase::OnLoaded(bool byValue)
{
    IShowcaseModel* loaded = loader ? services_.LoadedModel(*loader) : nullptr;
    if (loaded != nullptr && services_.HasAnchor() && !loaded->IsUnderAnchor())
    {
        loaded->AttachToAnchor();
        loaded->Move(SizeOffset(*loaded));
        if (!byValue)
            loaded->SetLayer(services_.NameToLayer(kPreviewLayer));
        model = loaded;
        if (byValue)
            modelsByKey()[KeyOf(characterId)] = loaded;
        else
            modelsById()[loadingId] = loaded;
        loaded->ShowView();
        // With an inactive anchor the model is still placed and cached, but no clip starts.
        if (services_.AnchorActive())
        {
            actor = loaded->Actor();
            if (actor != nullptr)
            {
                actor->Reset();
                if (byValue)
                    PlayIdleClip(*actor, services_.IdleFlag(characterId), services_.ShownState());
                else
                    actor->PlayClip(kPreviewClip);
            }
        }
    }
    services_.RegisterWithSceneQuery(model);
    loading = false;
    if (onShown)
        onShown();
}

// Undoes what Hide did by activating the model and attaching it again, and recomputes the size
// offset from the current anchor and back point. A null model still deactivates the other views
// and runs the callback.
void CharacterShowcase::AttachCachedValue(IShowcaseModel* cached, std::function<void()> callback)
{
    model = cached;
    services_.DeactivateOtherViews(cached);
    if (cached != nullptr)
    {
        cached->SetActive(true);
        cached->AttachToAnchor();
        cached->EnableRenderers();
        cached->Move(SizeOffset(*cached));
        actor = cached->Actor();
        if (actor != nullptr)
        {
            actor->Reset();
            actor->SetSpeed(100.0f);
            if (actor->HasClip(kFirstClip))
                actor->PlayClip(kFirstClip);
            else
                PlayIdleClip(*actor, services_.IdleFlag(characterId), services_.ShownState());
        }
        cached->ShowView();
    }
    if (callback)
        callback();
}

// Unlike AttachCachedValue, this leaves the other views and the renderers untouched. A null model
// still runs the callback.
void CharacterShowcase::AttachCachedById(IShowcaseModel* cached, std::function<void()> callback)
{
    model = cached;
    if (cached != nullptr)
    {
        cached->SetActive(true);
        cached->AttachToAnchor();
        cached->Move(SizeOffset(*cached));
        actor = cached->Actor();
        if (actor != nullptr)
        {
            actor->Reset();
            actor->SetSpeed(100.0f);
            actor->PlayClip(kPreviewClip);
        }
        cached->ShowView();
    }
    if (callback)
        callback();
}

// The cache entry, model and actor all stay, so a later request can attach the same model without
// loading. A LocalHeight of 1.5 passes a y of -1000.5 to Move.
void CharacterShowcase::Hide()
{
    if (model != nullptr)
    {
        model->Move(Vector3{0, -999.0f - model->LocalHeight(), 0});
        model->SetActive(false);
    }
    characterId = kNoCharacter;
}

void CharacterShowcase::PlayClip(const std::string& name)
{
    if (actor != nullptr)
        actor->PlayClip(name);
}

// The payload must hold exactly the type tested for its event; std::any_cast converts nothing, so
// an int sent where a bool is expected yields null and the event is dropped silently. The result
// is true even for unknown names and dropped payloads, so it does not tell whether anything
// happened.
bool CharacterShowcase::OnModelEvent(const std::string& name, const std::any& data)
{
    if (name == kEventShake)
    {
        if (const auto* v = std::any_cast<std::tuple<float, float, int32_t>>(&data))
            services_.Shake(std::get<0>(*v), std::get<1>(*v), std::get<2>(*v), 1.0f);
    }
    else if (name == kEventPartCamera)
    {
        if (const auto* e = std::any_cast<PartCameraEvent>(&data))
        {
            Vector3 local{0, 0, 0};
            // The ratio is a computed float, so it is compared with a tolerance instead of for
            // equality.
            if (std::fabs(services_.AspectRatio() - kFourByThree) <= 0.001f)
                local = Vector3{0, 0, kPartCameraBack};
            services_.PushPartCamera(e->part, local, kPartCameraFieldOfView, e->popFirst, e->viewScale);
        }
    }
    else if (name == kEventPartCameraEnd)
    {
        if (const auto* scale = std::any_cast<float>(&data))
            services_.PopView(kPartCameraName, *scale);
    }
    else if (name == kEventInputPause)
    {
        if (const auto* paused = std::any_cast<bool>(&data))
            services_.SetInputPaused(*paused);
    }
    else if (name == kEventSpawnAtPart)
    {
        if (const auto* e = std::any_cast<SpawnAtPartEvent>(&data))
            SpawnAtPart(e->objectName, e->part, e->snap, model);
    }
    else if (name == kEventCinematicPush)
    {
        // Push and end test the same switch, so with it on neither the push nor its matching pop
        // takes place.
        if (const auto* e = std::any_cast<CinematicPushEvent>(&data); e != nullptr && !services_.StaticCameraSwitch())
            services_.PushCinematicCamera(e->fieldOfView, e->distance, e->viewScale);
    }
    else if (name == kEventCinematicEnd)
    {
        if (const auto* scale = std::any_cast<float>(&data); scale != nullptr && !services_.StaticCameraSwitch())
            services_.PopView(kCinematicCameraName, *scale);
    }
    else if (name == kEventRendererSwitch)
    {
        if (const auto* visible = std::any_cast<bool>(&data))
            services_.SetSceneRenderersVisible(*visible);
    }
    else if (name == kEventCameraEffect)
    {
        if (const auto* e = std::any_cast<CameraEffectEvent>(&data))
            services_.ApplyCameraEffect(e->settings);
    }
    else if (name == kEventTimedRoutine)
    {
        if (const auto* e = std::any_cast<TimedRoutineEvent>(&data); e != nullptr && e->duration > 0.0f)
            services_.RunTimedRoutine(*e);
    }
    return true;
}

// Falls back to the showcase's own pose when the part has none. Snapping replaces only the height;
// x, z and the rotation stay those of the pose.
void CharacterShowcase::SpawnAtPart(const std::string& objectName, const std::string& part, bool snap,
                                    IShowcaseModel* target)
{
    const ShowcasePose pose = services_.PartPose(part).value_or(services_.OwnPose());
    FixedVector3 at(pose.position.x, pose.position.y, pose.position.z);
    if (snap)
    {
        const Fixed ground = services_.GroundHeight(at);
        // INT32_MIN marks that no ground was found. The object is then still spawned, at the
        // height of the pose.
        if (ground.raw == INT32_MIN)
            services_.LogWarning(std::string(kNoGroundWarning) + "(" + std::to_string(pose.position.x) + ", " +
                                 std::to_string(pose.position.y) + ", " + std::to_string(pose.position.z) + ")");
        else
            at.y = ground;
    }
    services_.SpawnObject(objectName, at, pose.rotation, target);
}

} // namespace zz::game
