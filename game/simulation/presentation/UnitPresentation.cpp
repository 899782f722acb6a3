#include "game/simulation/presentation/UnitPresentation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Renderer.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/flow/GameDebug.h"
#include "game/simulation/units/Unit.h"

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

Color UnitPresentation::TintStep(Color c, Color target, float smoothDeltaTime, float rate)
{
    float k = std::clamp(smoothDeltaTime * rate, 0.1f, 1.0f);
    return Color{c.r + (target.r - c.r) * k, c.g + (target.g - c.g) * k, c.b + (target.b - c.b) * k,
                 c.a + (target.a - c.a) * k};
}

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
            if (materials[m]->HasProperty(tint))
                tintMaterials.push_back(materials[m]);
        }
    }
}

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

void UnitPresentation::ClearMaterialCache()
{
    tintMaterials.clear();
    renderers.clear();
    savedMaterials.clear();
    keep.clear();
}

void UnitPresentation::UpdateTint(StatusEffect* effect)
{
    tintEffect = effect;
    if (unit.flashActive || tintPending || tintMaterials.empty())
        return;
    Color target = effect != nullptr ? effect->colour : unit.baseTint;
    float rate = effect != nullptr ? 10.0f : 24.0f;
    float smooth = ZazavEngine::Time::get_smoothDeltaTime();
    int32_t tint = PropertyId(kTintProperty);
    for (Material* m : tintMaterials)
        if (Live(m))
            m->SetColor(tint, TintStep(m->GetColor(tint), target, smooth, rate));
}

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

void UnitPresentation::ApplyScale(const FixedVector3& scale)
{
    FixedVector3 s = FixedVector3::Multiply(scale, GetRecordSizeScale());
    // Mirrored by facing only while on the stage.
    bool mirror = unit.mirrorScaleWithFacing;
    unit.mirrorScaleWithFacing = unit.onStage;
    unit.SetScale(s);
    unit.mirrorScaleWithFacing = mirror;
    if (!unit.onStage)
        return;
    bool right = unit.get_transform()->get_localScale().x > 0.0f;
    SetFacingSign(right);
    Transform* root = unit.GetRenderRoot();
    if (!Live(root))
        return;
    root->set_localRotation(right ? Quaternion{0, 0, 0, 1} : Quaternion{0, 1, 0, 0});
    Vector3 v = root->get_localScale();
    float sign = right ? 1.0f : -1.0f;
    root->set_localScale(Vector3{sign * std::fabs(v.x), v.y, sign * std::fabs(v.z)});
}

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
    if (c == scaleEndFrame)
        scaleEndFrame = 0;
}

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

void UnitPresentation::Deactivate()
{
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
    ClearMaterialCache();
    BuildMaterialCache();
    tintPending = false;
}

void UnitPresentation::LeavePlay()
{
    scaleEndFrame = 0;
    ApplyScale(FixedVector3(Fixed::One, Fixed::One, Fixed::One));
    ClearStatusEffects(false);
    RestoreMaterials();
    ClearMaterialCache();
}

UnitPresentation* PresentationOf(Unit& unit)
{
    return dynamic_cast<UnitPresentation*>(unit.presentation.get());
}

void InstallUnitPresentation()
{
    UnitPresentationHooks::make = [](Unit& unit) -> std::unique_ptr<UnitPresentationHooks>
    { return std::make_unique<UnitPresentation>(unit); };
}

} // namespace zz::game
