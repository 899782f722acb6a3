/*
 * Drives how a fighter looks: tint, mirroring by facing, attachment scaling, overlays, material
 * fades and the finish camera. BuildMaterialCache fills the renderer list, the saved material
 * copies and the tintable materials that the tint, fade and restore methods work on, so it has to
 * run before they have any effect. ResetForSpawn rebuilds that cache and drops leftover fade and
 * camera requests, UpdateView advances the running jobs, and LeavePlay and Deactivate return the
 * unit to its record size and empty the cache. Finish cameras run as coroutines that outlive the
 * call that starts them, so they carry their own copy of the settings.
 */
#include "game/simulation/presentation/UnitPresentation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Renderer.h"
#include "engine-api/TimeScreen.h"
#include "game/simulation/presentation/HitVisuals.h"
#include "engine-api/Transform.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/flow/GameDebug.h"
#include "game/shared/ComponentLookup.h"
#include "game/simulation/motor/ArenaMotor.h"
#include "game/effects/SceneCameraManager.h"
#include "game/simulation/collision/CollisionBody.h"
#include "game/simulation/presentation/UnitSequences.h"
#include "game/simulation/units/Unit.h"
#include "game/flow/GameTime.h"
#include "engine-api/Resources.h"
#include "engine-api/Texture.h"

namespace zz::game
{
using ZazavEngine::Color;
using ZazavEngine::GameObject;
using ZazavEngine::Material;
using ZazavEngine::Object;
using ZazavEngine::Quaternion;
using ZazavEngine::Renderer;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

namespace
{
// Tests engine objects through the engine's own conversion, because a cached pointer can be
// non-null after its object was destroyed.
bool Live(Object* o)
{
    return Object::op_Implicit(o);
}

int32_t PropertyId(const char* name)
{
    return ZazavEngine::Shader::PropertyToID(script::StringNew(name));
}

void LogError(const std::string& text, Object* context)
{
    GameDebug::LogError(script::StringNew(text.c_str()), context);
}
} // namespace

// Moves a colour a fraction k of the way to the target. With a frame time of 0.016 and rate 10, k
// is 0.16; at 0.005 the product 0.05 is raised to 0.1, so very short frames still make progress.
// The upper limit of 1 keeps a long frame from overshooting: it lands exactly on the target.
Color UnitPresentation::TintStep(Color c, Color target, float smoothDeltaTime, float rate)
{
    float k = std::clamp(smoothDeltaTime * rate, 0.1f, 1.0f);
    return Color{c.r + (target.r - c.r) * k, c.g + (target.g - c.g) * k, c.b + (target.b - c.b) * k,
                 c.a + (target.a - c.a) * k};
}

// Does nothing while renderers are cached, so a caller who wants a fresh set must call
// ClearMaterialCache first, as ResetForSpawn does. Destroyed renderers and missing materials are
// logged and skipped rather than stopping the build.
void UnitPresentation::BuildMaterialCache()
{
    if (!renderers.empty())
        return;
    GameObject* object = unit.get_gameObject();
    if (!Live(object))
        return;
    script::ArrayOf<Renderer*> found = object->GetComponentsInChildren<Renderer>(false);
    for (int32_t i = 0; i < found.Length(); ++i)
    {
        if (!Live(found[i]))
        {
            LogError(kDestroyedRendererError + std::to_string(i) + " (" + unit.get_Name() + ")", object);
            continue;
        }
        renderers.push_back(found[i]);
    }
    for (size_t r = 0; r < renderers.size(); ++r)
    {
        // One list is pushed per cached renderer, even an empty one, so savedMaterials[i] belongs
        // to renderers[i]. RestoreMaterials relies on that pairing.
        std::vector<Material*> copies;
        script::ArrayOf<Material*> materials = renderers[r]->get_materials();
        for (int32_t m = 0; m < materials.Length(); ++m)
        {
            if (!Live(materials[m]))
            {
                LogError(kMissingMaterialError + std::to_string(m) + " of renderer " + std::to_string(r) + " (" +
                             unit.get_Name() + ")",
                         object);
                continue;
            }
            // The saved set is made of copies, so later colour and fade writes to the renderer's
            // materials leave the saved values as they were.
            auto* copy = script::New<Material>();
            copy->ConstructWithMaterial(materials[m]);
            keep.emplace_back(copy);
            copies.push_back(copy);
        }
        savedMaterials.push_back(std::move(copies));
    }
    if (!tintMaterials.empty())
        return;
    int32_t tint = PropertyId(kTintProperty);
    for (size_t r = 0; r < renderers.size(); ++r)
    {
        if (!Live(renderers[r]))
        {
            GameDebug::LogWarning((kDestroyedRendererWarning + std::to_string(ZazavEngine::Time::get_frameCount()) +
                                   kDestroyedRendererWarningUnit + std::to_string(unit.get_SimId()))
                                      .c_str());
            continue;
        }
        script::ArrayOf<Material*> materials = renderers[r]->get_materials();
        for (int32_t m = 0; m < materials.Length(); ++m)
        {
            if (!Live(materials[m]))
            {
                LogError(kMissingMaterialError + std::to_string(m) + " (" + unit.get_Name() + ")", object);
                continue;
            }
            // Tint writes go to the materials that have the tint property; the others are left out
            // here so that the per-frame code need not ask again.
            if (materials[m]->HasProperty(tint))
                tintMaterials.push_back(materials[m]);
        }
    }
}

// Puts the saved copies on the renderers. Afterwards tintMaterials may point to materials that are
// no longer drawn, so LeavePlay clears the cache straight after this call. With an empty cache the
// loop does nothing.
void UnitPresentation::RestoreMaterials()
{
    for (size_t i = 0; i < renderers.size() && i < savedMaterials.size(); ++i)
    {
        if (!Live(renderers[i]))
            continue;
        auto array = script::ArrayOf<Material*>::New(static_cast<int32_t>(savedMaterials[i].size()));
        for (size_t m = 0; m < savedMaterials[i].size(); ++m)
            array[static_cast<int32_t>(m)] = savedMaterials[i][m];
        renderers[i]->set_materials(array);
    }
}

// The raw pointers in savedMaterials go before the entries in keep that were made for the same
// copies.
void UnitPresentation::ClearMaterialCache()
{
    tintMaterials.clear();
    renderers.clear();
    savedMaterials.clear();
    keep.clear();
}

void UnitPresentation::UpdateTint(StatusEffect* effect)
{
    // Stored ahead of the early return, so the current effect is known even while a flash or a
    // pending tint holds the colour.
    tintEffect = effect;
    if (unit.flashActive || tintPending || tintMaterials.empty())
        return;
    Color target = effect != nullptr ? effect->colour : unit.baseTint;
    // The tint comes in more slowly than it goes out: at a frame time of 0.016 a step covers 0.16
    // of the way to an effect's colour, but 0.384 of the way back to the base tint.
    float rate = effect != nullptr ? 10.0f : 24.0f;
    float smooth = ZazavEngine::Time::get_smoothDeltaTime();
    int32_t tint = PropertyId(kTintProperty);
    for (Material* m : tintMaterials)
        if (Live(m))
            m->SetColor(tint, TintStep(m->GetColor(tint), target, smooth, rate));
}

// Sets the colour at once, without the easing of UpdateTint. It reaches cached materials only, so
// it must be called before the cache is cleared.
void UnitPresentation::SetTintColour(Color colour)
{
    int32_t tint = PropertyId(kTintProperty);
    for (Material* m : tintMaterials)
        if (Live(m))
            m->SetColor(tint, colour);
}

bool UnitPresentation::IsChildAShown() const
{
    return Live(unit.childA) && unit.childA->get_activeSelf();
}

void UnitPresentation::SetChildBActive(bool active)
{
    if (Live(unit.childB))
        unit.childB->SetActive(active);
}

void UnitPresentation::SetChildCActive(bool active)
{
    if (Live(unit.childC))
        unit.childC->SetActive(active);
}

void UnitPresentation::SetOverlaysVisible(bool visible)
{
    for (GameObject* child : {unit.childA, unit.childC, unit.childB})
        if (Live(child))
            child->SetActive(visible);
}

void UnitPresentation::SetFacingSign(bool right)
{
    GameObject* object = unit.get_gameObject();
    if (!Live(object))
        return;
    int32_t facing = PropertyId(kFacingProperty);
    // Looks the renderers up afresh instead of using the cache, so the facing is written even when
    // the cache is empty.
    script::ArrayOf<Renderer*> found = object->GetComponentsInChildren<Renderer>(false);
    for (int32_t i = 0; i < found.Length(); ++i)
    {
        if (!Live(found[i]))
            continue;
        script::ArrayOf<Material*> materials = found[i]->get_materials();
        for (int32_t m = 0; m < materials.Length(); ++m)
            if (Live(materials[m]))
                materials[m]->SetFloat(facing, right ? 1.0f : -1.0f);
    }
}

// The given scale is multiplied by the record's size, so passing One gives the unit its record
// size and not necessarily a scale of 1. Off the stage the unit is scaled without mirroring and
// the render root is left alone.
void UnitPresentation::ApplyScale(const FixedVector3& scale)
{
    FixedVector3 s = FixedVector3::Multiply(scale, GetRecordSizeScale());
    // Mirrored by facing only while on the stage.
    bool mirror = unit.mirrorScaleWithFacing;
    // SetScale reads this flag from the unit, so it is changed just for the call and then put back
    // to the caller's value.
    unit.mirrorScaleWithFacing = unit.onStage;
    unit.SetScale(s);
    unit.mirrorScaleWithFacing = mirror;
    if (!unit.onStage)
        return;
    // The facing is read back from the sign of the x scale, which is why SetScale has to come
    // first.
    bool right = unit.get_transform()->get_localScale().x > 0.0f;
    SetFacingSign(right);
    Transform* root = unit.GetRenderRoot();
    if (!Live(root))
        return;
    // Facing left, the root gets a half turn about y together with negative x and z scales. The
    // turn negates x and z and the scale negates them again, so the two cancel within the root's
    // own transform. Changing one without the other would mirror the model.
    root->set_localRotation(right ? Quaternion{0, 0, 0, 1} : Quaternion{0, 1, 0, 0});
    Vector3 v = root->get_localScale();
    float sign = right ? 1.0f : -1.0f;
    // The absolute values make repeated calls harmless: a scale of -2 facing left stays -2 instead
    // of flipping back to 2.
    root->set_localScale(Vector3{sign * std::fabs(v.x), v.y, sign * std::fabs(v.z)});
}

// Scales an attachment in step with the animation's frame number, not with time. An end frame of 0
// means that no scaling is running. With start 10 and end 20, frame 15 gives t = 5 / 10, halfway
// between scaleFrom and scaleTo.
void UnitPresentation::UpdateAttachmentScale()
{
    if (scaleEndFrame == 0)
        return;
    AnimationPlayer* player = unit.GetAnimationPlayer();
    if (player == nullptr)
        script::RaiseNullReference(nullptr);
    int32_t c = player->GetCurrentFrame();
    int32_t span = scaleEndFrame - scaleStartFrame;
    // An empty span is at its end at once.
    Fixed t = span == 0 ? Fixed::One : Fixed::Divide(Fixed::FromInt(c - scaleStartFrame), Fixed::FromInt(span));
    if (Live(scaledAttachment))
    {
        auto v = FixedVector3::ToVector3(FixedVector3::Lerp(scaleFrom, scaleTo, t));
        scaledAttachment->get_transform()->set_localScale(Vector3{v.x, v.y, v.z});
    }
    // Cleared after the write above, so the end frame still applies t = 1 and the attachment
    // finishes exactly at scaleTo.
    if (c == scaleEndFrame)
        scaleEndFrame = 0;
}

// List A goes together with the base tint, so both are kept or reset as a pair; lists B and C are
// emptied in either case. The stats are refreshed last, once the lists are empty.
void UnitPresentation::ClearStatusEffects(bool includeA)
{
    if (includeA)
    {
        unit.GetEffectsA().Clear();
        unit.baseTint = Color{0, 0, 0, 1};
        SetTintColour(unit.baseTint);
    }
    unit.GetEffectsB().Clear();
    unit.GetEffectsC().Clear();
    unit.RefreshStats();
}

// The order matters: the debug view sees the unit before anything is reset, and ClearStatusEffects
// writes the tint through the cached materials, so the cache is cleared at the end.
void UnitPresentation::Deactivate()
{
    if (UnitDebugView::enabled)
        UnitDebugView::Deactivated(unit);
    scaleEndFrame = 0;
    ApplyScale(FixedVector3(Fixed::One, Fixed::One, Fixed::One));
    ClearStatusEffects(true);
    if (unit.effectSpawnerA != nullptr)
        unit.effectSpawnerA->ReleaseAll();
    if (unit.effectSpawnerB != nullptr)
        unit.effectSpawnerB->ReleaseAll();
    ClearMaterialCache();
}

void UnitPresentation::ResetForSpawn()
{
    // Clearing first is required, since BuildMaterialCache returns at once while renderers are
    // cached.
    ClearMaterialCache();
    BuildMaterialCache();
    tintPending = false;
    fadeStart = 0.0f;
    fadeAnchor = nullptr;
    hasFadeSpec = false;
    // A finish camera request that was never used is logged and dropped, so that it cannot fire at
    // the next finish.
    if (hasFinishCameraSpec)
    {
        LogError(std::string(kLeftoverFinishError) + unit.GetBaseName(), unit.get_gameObject());
        hasFinishCameraSpec = false;
    }
}

// Puts the unit into its finish state: gravity on, base tint, body collider off, finish clip, then
// the camera if one was requested. A missing actor or motor raises, but a missing collider is
// tolerated.
void UnitPresentation::PlayFinish(const FinishInfo* info)
{
    unit.SetGravityEnabled(true);
    SetTintColour(unit.baseTint);
    tintPending = false;
    finishInfo = info;
    if (CollisionBody* body = unit.GetBodyCollider(); body != nullptr && Live(body))
        body->set_enabled(false);
    CharacterActor* actor = unit.GetActor();
    if (actor == nullptr)
        script::RaiseNullReference("Unit: no actor");
    // Switched off before the clip starts, so a global transition cannot replace the finish clip.
    actor->SetAllowGlobalTransitions(false);
    const std::string grounded = kGroundedFinishState;
    const std::string airborne = kAirborneFinishState;
    auto* motor = dynamic_cast<ArenaMotor*>(unit.GetMotor());
    if (motor == nullptr)
        script::RaiseNullReference("Unit: no motor");
    // An airborne unit without the airborne state falls back to the grounded one. A unit with
    // neither state keeps its current clip.
    if (!motor->IsGrounded() && actor->HasState(&airborne))
        actor->PlayClip(airborne);
    else if (actor->HasState(&grounded))
        actor->PlayClip(grounded);
    // Published just for the view lookup and the coroutine start, then cleared below. The second
    // target is handed to the coroutine as an argument, because this pointer is null again by the
    // time the delay has passed.
    Unit::CurrentFinishInfo = info;
    SceneCameraManager* manager = SceneCameraManager::get_Instance();
    // A finish view that is already up blocks another one. The request then stays set until a
    // later finish uses it or ResetForSpawn drops it.
    if (hasFinishCameraSpec && manager != nullptr && manager->FindView(script::ClassOf<FinishCameraView>()) == nullptr)
    {
        unit.StartCoroutine(RunFinishCamera(&unit, finishCameraSpec, info != nullptr ? info->secondTarget : nullptr));
        hasFinishCameraSpec = false;
    }
    Unit::CurrentFinishInfo = nullptr;
}

// The settings are taken by value: the coroutine goes on after PlayFinish has returned, when the
// unit's own finishCameraSpec may have been overwritten.
script::IEnumerator UnitPresentation::RunFinishCamera(Unit* unit, FinishCameraSpec shot, Unit* second)
{
    // The wait runs as a nested sequence on the game clock (it stretches
    // over pauses).
    co_yield GameTime::GetGameClock().WaitSeconds(shot.delay);
    ShowFinishCamera(unit, shot, second);
}

void UnitPresentation::ShowFinishCamera(Unit* unit, const FinishCameraSpec& shot, Unit* second)
{
    CameraControl* camera = CameraControl::InstantiatePrefab(shot.cameraPrefab);
    if (camera == nullptr)
        script::RaiseNullReference("Unit: no finish camera");
    std::vector<Transform*> targets{unit->get_transform()};
    // The second unit may have been destroyed during the delay, so it is checked here and not when
    // the coroutine starts. The finishing unit is the first target in either case.
    if (second != nullptr && Live(second))
        targets.push_back(second->get_transform());
    camera->SetTargets(targets);
    SceneCameraManager* manager = SceneCameraManager::get_Instance();
    if (manager == nullptr)
        script::RaiseNullReference("Unit: no camera manager");
    // These fixed-point switches act as flags: a value above zero means on. The view scale is set
    // before the push so that it is in place when the view comes up.
    if (Fixed::GreaterThan(shot.pushSwitch, Fixed::Zero))
    {
        UnitMessages::Services().SetViewScale(shot.pushViewScale);
        manager->PushView(camera, true);
    }
    else
        manager->PushView(camera, false);
    if (Fixed::GreaterThan(shot.releaseSwitch, Fixed::Zero))
        UnitMessages::Services().StartFrameSequence(RunFinishCameraRelease(shot));
}

// Takes the view down again. It copies its settings because the caller's belong to a coroutine
// that ends right after starting this one.
script::IEnumerator UnitPresentation::RunFinishCameraRelease(FinishCameraSpec shot)
{
    // Waits one step, so the pop does not happen in the same step as the push. The manager is
    // looked up again afterwards, since it may have changed during the wait.
    co_yield nullptr;
    SceneCameraManager* manager = SceneCameraManager::get_Instance();
    if (manager == nullptr)
        script::RaiseNullReference("Unit: no camera manager");
    if (Fixed::GreaterThan(shot.popSwitch, Fixed::Zero))
    {
        UnitMessages::Services().SetViewScale(shot.popViewScale);
        manager->PopView(true);
    }
    else
        manager->PopView(false);
}

// Swaps the material of the first toggled object and carries its two textures over to the new one.
// The old material is fetched before the swap, as the renderer no longer gives it out afterwards.
// The remaining objects in the list are not touched.
void UnitPresentation::ApplyHeldItemMaterials()
{
    ToggledObjectsHolder* holder = unit.toggledObjects;
    if (!Live(holder) || holder->objects.empty() || !Live(holder->objects.front()))
        return;
    Renderer* r = holder->objects.front()->GetComponent<Renderer>();
    if (!Live(r))
        return;
    Material* old = r->get_material();
    Object* loaded = ZazavEngine::Resources::Load(script::StringNew(kHeldItemMaterialPath));
    auto* material = dynamic_cast<Material*>(loaded);
    r->set_material(material);
    if (!Live(old) || !Live(material))
        return;
    for (const char* name : {kHeldItemTexture1, kHeldItemTexture2})
        material->SetTexture(PropertyId(name), old->GetTexture(PropertyId(name)));
}

void UnitPresentation::SetChildAColors(Color first, Color second)
{
    if (unit.childAView != nullptr && Live(unit.childAView))
        unit.childAView->SetColors(first, second);
}

void UnitPresentation::SetChildBColor(Color colour)
{
    if (!Live(unit.childB))
        return;
    if (auto* overlay = unit.childB->GetComponent<OverlayColour>(); Live(overlay))
        overlay->SetColor(colour);
}

void UnitPresentation::StartChildBColorFade(Color from, Color to, float delay, float duration, float hold,
                                            int64_t packed)
{
    if (!Live(unit.childB))
        return;
    if (auto* overlay = unit.childB->GetComponent<OverlayColour>(); Live(overlay))
        overlay->StartColorFade(from, to, delay, duration, hold, packed);
}

// One view step. The debug view comes last so that it shows the state after scaling, tint delay
// and fade have been applied.
void UnitPresentation::UpdateView()
{
    UpdateAttachmentScale();
    UnitSequences::UpdateTintDelay(unit);
    if (hasFadeSpec)
        UpdateFade();
    if (UnitDebugView::enabled)
        UnitDebugView::Frame(unit);
}

void UnitPresentation::StartFade()
{
    if (!hasFadeSpec)
        return;
    // UpdateFade divides by the duration, so zero and negative values become 0.01, which makes the
    // fade practically immediate.
    if (fadeSpec.duration <= 0.0f)
        fadeSpec.duration = 0.01f;
    // UpdateFade measures against the same real clock; both have to change together if another
    // clock is wanted.
    fadeStart = GameTime::GetRealClock().GetTime();
    UnitEffectSpawner* spawner = unit.GetEffectSpawnerA();
    if (spawner == nullptr)
        script::RaiseNullReference("Unit: no effect spawner A");
    GameObject* anchor = spawner->FindAttachPoint(fadeSpec.anchorName);
    // Without the named attach point the fade is centred on the unit's own object, so a wrong name
    // does not stop it.
    fadeAnchor = Live(anchor) ? anchor : unit.get_gameObject();
    // The shader swap by name comes with the shader library; the materials
    // keep their shaders until then.
    for (Renderer* r : renderers)
        ConfigureFadeMaterials(r);
}

// Writes the starting values of a fade to one renderer's materials. Those whose shader name lacks
// the filter text are skipped.
void UnitPresentation::ConfigureFadeMaterials(Renderer* r)
{
    if (!Live(r))
    {
        GameDebug::LogWarning((std::string(kDestroyedRendererWarning) + std::to_string(ZazavEngine::Time::get_frameCount()) +
                               kDestroyedRendererWarningUnit + unit.GetBaseName())
                                  .c_str());
        return;
    }
    ZazavEngine::Texture* texture = nullptr;
    // A texture that is not found leaves a null texture and the fade goes on; a resource of
    // another type raises an invalid cast.
    if (Object* loaded = ZazavEngine::Resources::Load(script::StringNew(fadeSpec.texturePath.c_str())); loaded != nullptr)
    {
        texture = dynamic_cast<ZazavEngine::Texture*>(loaded);
        if (texture == nullptr)
            script::RaiseInvalidCast(script::ObjectGetClass(loaded), script::ClassOf<ZazavEngine::Texture>());
    }
    Vector3 at = Live(fadeAnchor) ? fadeAnchor->get_transform()->get_position() : Vector3{0, 0, 0};
    script::ArrayOf<Material*> materials = r->get_materials();
    for (int32_t i = 0; i < materials.Length(); ++i)
    {
        Material* m = materials[i];
        if (!Live(m) || !Live(m->get_shader()))
            continue;
        std::string shader = lookup_detail::Utf8(m->get_shader()->get_name());
        if (shader.find(kFadeShaderFilter) == std::string::npos)
            continue;
        m->SetColor(PropertyId(kFadeColour1), Color{0.5f, 0.5f, 0.5f, 1.0f});
        m->SetFloat(PropertyId(kFadeAmount), fadeSpec.startValue);
        m->SetColor(PropertyId(kFadeColour2), fadeSpec.colour);
        m->SetFloat(PropertyId(kFadeValue2), 1.0f);
        m->SetFloat(PropertyId(kFadeValue3), fadeSpec.valueC);
        m->SetFloat(PropertyId(kFadeSwitch), fadeSpec.switchOn ? 1.0f : 0.0f);
        m->SetTexture(PropertyId(kFadeTexture), texture);
        // The anchor's world position travels to the shader in the red, green and blue parts of a
        // colour. UpdateFade sends it again on each step, so the fade follows a moving anchor.
        m->SetColor(PropertyId(kFadeAnchor), Color{at.x, at.y, at.z, 0.0f});
    }
}

// Advances the fade from the elapsed time. Reaching the full duration does not end it: the values
// keep being written until EndFade or ResetForSpawn clears the request.
void UnitPresentation::UpdateFade()
{
    if (!Live(fadeAnchor))
    {
        GameDebug::LogWarningWithContext(script::StringNew((std::string(kNoFadeAnchorWarning) + unit.GetBaseName()).c_str()),
                                         unit.get_gameObject());
        return;
    }
    float t = (GameTime::GetRealClock().GetTime() - fadeStart) / fadeSpec.duration;
    // A negative direction plays the fade backwards: a quarter of the way through, p is 0.75
    // instead of 0.25.
    float p = fadeSpec.direction < 0.0f ? 1.0f - t : t;
    if (unit.childAView != nullptr && Live(unit.childAView))
        unit.childAView->SetAlpha(std::clamp(1.0f - p, 0.0f, 1.0f));
    // The square makes the start slow, and the factor 4 completes the change at half time: p =
    // 0.25 gives k = 0.25, and p = 0.5 already gives 1. The alpha of child A above uses p itself
    // and so takes the whole duration.
    float k = std::clamp(4.0f * p * p, 0.0f, 1.0f);
    auto* motor = dynamic_cast<ArenaMotor*>(unit.GetMotor());
    if (motor == nullptr)
        script::RaiseNullReference("Unit: no motor for the fade");
    float h = motor->GetViewHeight();
    // Blends from startValue to the squared view height plus the offset. With start 0, height 2
    // and offset 1 the end is 5, so k = 0.25 gives 1.25. The height is read on each step, so the
    // end value moves with the unit.
    float amount = fadeSpec.startValue + ((h * h + fadeSpec.heightOffset) - fadeSpec.startValue) * k;
    Vector3 at = fadeAnchor->get_transform()->get_position();
    int32_t amountId = PropertyId(kFadeAmount), secondId = PropertyId(kFadeValue2), anchorId = PropertyId(kFadeAnchor);
    for (Renderer* r : renderers)
    {
        if (!Live(r))
            continue;
        script::ArrayOf<Material*> materials = r->get_materials();
        for (int32_t i = 0; i < materials.Length(); ++i)
        {
            Material* m = materials[i];
            if (m == nullptr)
                script::RaiseNullReference("Unit: missing fade material");
            m->SetFloat(amountId, amount);
            m->SetFloat(secondId, fadeSpec.valueD);
            m->SetColor(anchorId, Color{at.x, at.y, at.z, 0.0f});
        }
    }
}

void UnitPresentation::EndFade()
{
    BuildMaterialCache();
    fadeStart = 0.0f;
    fadeAnchor = nullptr;
    hasFadeSpec = false;
}

// Unlike Deactivate, this keeps effect list A and the base tint, and puts the saved materials
// back. The restore must come before the clear, which throws the saved copies away.
void UnitPresentation::LeavePlay()
{
    scaleEndFrame = 0;
    ApplyScale(FixedVector3(Fixed::One, Fixed::One, Fixed::One));
    ClearStatusEffects(false);
    RestoreMaterials();
    ClearMaterialCache();
}

void UnitPresentation::PlayHitVisuals()
{
    HitVisuals::Play(unit);
}

// Gives null when the unit has no presentation or one of another type, so callers have to check
// the result.
UnitPresentation* PresentationOf(Unit& unit)
{
    return dynamic_cast<UnitPresentation*>(unit.presentation.get());
}

// Registers the factory that makes a unit's presentation. The presentation works on the unit it
// was made for, which must therefore outlive it.
void InstallUnitPresentation()
{
    UnitDebugView::ReadSwitch();
    UnitPresentationHooks::make = [](Unit& unit) -> std::unique_ptr<UnitPresentationHooks>
    { return std::make_unique<UnitPresentation>(unit); };
}

} // namespace zz::game
