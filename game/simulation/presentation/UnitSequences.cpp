/*
 * Swaps the material on a unit's toggled object and back, pauses the simulation clock, applies a
 * delayed base tint, and draws or logs a unit's state for debugging. The swap is a coroutine
 * started on the unit; it and the tint delay keep their state in the unit's UnitPresentation and
 * do nothing without one. Swap timing is counted in fixed ticks, while the tint delay adds up
 * simulation delta time. The debug view picks gizmo colours and log moments, and leaves drawing
 * and text to UnitSequences.
 */
#include "game/simulation/presentation/UnitSequences.h"

#include <cstdlib>

#include "engine-api/GameObject.h"
#include "engine-api/Gizmos.h"
#include "engine-api/Transform.h"
#include "game/tools/DebugDraw.h"
#include "engine-api/Material.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Renderer.h"
#include "engine-api/Resources.h"
#include "game/combat/animation/AnimationPlayer.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/shared/ComponentLookup.h"
#include "game/shared/TextWriter.h"
#include "game/simulation/presentation/UnitMessages.h"
#include "game/simulation/presentation/UnitPresentation.h"
#include "game/simulation/units/AttachmentSet.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{
using ZazavEngine::Material;
using ZazavEngine::Object;
using ZazavEngine::Renderer;

namespace
{
// Accepts null, so lookup results can be passed in unchecked.
bool Live(Object* o)
{
    return Object::op_Implicit(o);
}

script::String* Name(const char* text)
{
    return script::StringNew(text);
}

int32_t TickCount()
{
    return GameTime::GetFixedTicker().GetTickCount();
}

// Only the first toggled object is considered; a missing holder, an empty list or an object
// without a renderer all give null, which ends the swap before it changes anything.
Renderer* SwapRenderer(Unit& unit)
{
    ToggledObjectsHolder* holder = unit.toggledObjects;
    if (!Live(holder) || holder->objects.empty() || !Live(holder->objects.front()))
        return nullptr;
    Renderer* r = holder->objects.front()->GetComponent<Renderer>();
    return Live(r) ? r : nullptr;
}

// Writes to the material the renderer holds at that moment, so the new material has to be set on
// the renderer first.
void CopyTextures(Material* from, Renderer* r)
{
    Material* to = r->get_material();
    if (!Live(from) || !Live(to))
        return;
    to->SetTexture(Name(UnitSequences::kSwapTexture1), from->GetTexture(Name(UnitSequences::kSwapTexture1)));
    to->SetTexture(Name(UnitSequences::kSwapTexture2), from->GetTexture(Name(UnitSequences::kSwapTexture2)));
}

void SetFade(Renderer* r, float value)
{
    if (Material* m = r->get_material(); Live(m))
        m->SetFloat(Name(UnitSequences::kSwapFadeProperty), value);
}
} // namespace

void UnitSequences::StartMaterialSwap(Unit& unit, const MaterialSwapSpec& shot)
{
    if (PresentationOf(unit) == nullptr)
        return;
    unit.StartCoroutine(RunMaterialSwap(&unit, shot));
}

// The spec is taken by value because the coroutine outlives the call that started it. The order is
// loaded material with optional fade in, saved material for the hold, loaded material with
// optional fade out, then saved material for good.
script::IEnumerator UnitSequences::RunMaterialSwap(Unit* unit, MaterialSwapSpec shot)
{
    UnitPresentation* p = PresentationOf(*unit);
    Renderer* r = SwapRenderer(*unit);
    if (p == nullptr || r == nullptr || p->materialSwapBusy)
        co_return;
    // Set before the first yield and cleared only at the end, so a second swap started meanwhile
    // returns at once and cannot save the loaded material as the one to restore.
    p->materialSwapBusy = true;
    // Both materials are rooted because the raw pointers taken from them are used again after the
    // yields.
    script::Rooted<Object> saved(r->get_material());
    Object* resource = ZazavEngine::Resources::Load(script::StringNew(shot.path.c_str()));
    // A resource of another type becomes null here.
    script::Rooted<Object> loaded(dynamic_cast<Material*>(resource));
    auto* savedMaterial = static_cast<Material*>(saved.Get());
    auto* loadedMaterial = static_cast<Material*>(loaded.Get());
    r->set_material(loadedMaterial);
    CopyTextures(savedMaterial, r);
    if (shot.fadeIn)
    {
        SetFade(r, 1.0f);
        int32_t start = TickCount();
        int32_t end = start + shot.fadeInTicks;
        // Stops two ticks early. With fadeInTicks 10 and start 100, the loop runs through tick
        // 107, where the fade is 1 - 7/10 = 0.3, and the line after it sets 0. A length of two or
        // less skips the loop, so a zero length never reaches the division.
        while (TickCount() < end - 2)
        {
            SetFade(r, 1.0f - static_cast<float>(TickCount() - start) / static_cast<float>(shot.fadeInTicks));
            co_yield script::New<ZazavEngine::WaitForEndOfFrame>();
        }
        SetFade(r, 0.0f);
    }
    r->set_material(savedMaterial);
    {
        int32_t end = TickCount() + shot.holdTicks;
        // Same two-tick margin: a holdTicks of 10 waits until 8 ticks have passed, and 2 or less
        // does not wait at all.
        while (TickCount() < end - 2)
            co_yield nullptr;
    }
    r->set_material(loadedMaterial);
    // Repeated because setting the material again may leave the renderer with one that lacks the
    // first copy.
    CopyTextures(savedMaterial, r);
    if (shot.fadeOut)
    {
        SetFade(r, 0.0f);
        int32_t start = TickCount();
        int32_t end = start + shot.fadeOutTicks;
        // Mirrors the fade in, rising from 0: with 10 ticks the last value written is 0.7, and
        // restoring the saved material ends the fade.
        while (TickCount() < end - 2)
        {
            SetFade(r, static_cast<float>(TickCount() - start) / static_cast<float>(shot.fadeOutTicks));
            co_yield script::New<ZazavEngine::WaitForEndOfFrame>();
        }
    }
    r->set_material(savedMaterial);
    // Looked up again, as the presentation found at the start may be gone after the yields.
    if (UnitPresentation* q = PresentationOf(*unit); q != nullptr)
        q->materialSwapBusy = false;
}

script::IEnumerator UnitSequences::CreateSimPause(int32_t count)
{
    (void)count;
    co_yield nullptr;
    // Only the next step lifts the pause, so whatever steps this coroutine must keep doing so
    // while the simulation clock is paused.
    GameTime::GetSimTime().SetPaused(true);
    co_yield nullptr;
    GameTime::GetSimTime().SetPaused(false);
}

void UnitSequences::UpdateTintDelay(Unit& unit)
{
    UnitPresentation* p = PresentationOf(unit);
    if (p == nullptr || !p->tintPending)
        return;
    // Tested before this call's time is added, so the tint lands one call after the sum reaches
    // the delay: with steps of 0.1 s, on the third call. The elapsed time is not reset here, so a
    // new delay needs it zeroed when tintPending is set.
    if (p->tintDelayElapsed >= kTintDelaySeconds)
    {
        p->tintPending = false;
        p->SetTintColour(unit.baseTint);
    }
    p->tintDelayElapsed += GameTime::GetSimTime().GetDeltaTime();
}

bool UnitSequences::HasEnabledAttachment(Unit& unit)
{
    AttachmentSet* group = unit.GetAttachmentGroup();
    if (group == nullptr)
        return false;
    for (UnitAttachment* a : group->GetAttachments())
        if (Live(a) && a->get_enabled())
            return true;
    return false;
}

void UnitSequences::DrawBodyGizmos(Unit& unit, float r, float g, float b, float a)
{
    UnitMotor* motor = unit.GetMotor();
    if (motor == nullptr)
        return;
    ZazavEngine::Color colour{r, g, b, a};
    ZazavEngine::Gizmos::set_color(colour);
    float radius = Fixed::ToFloat(motor->GetRadius());
    ZazavEngine::Vector3 foot = unit.get_transform()->get_position();
    // Raises the sphere's centre by one radius, so that its lowest point touches the foot
    // position.
    auto up = FixedVector3::ToVector3(FixedVector3::Multiply(FixedVector3::Up(), motor->GetRadius()));
    ZazavEngine::Gizmos::DrawWireSphere(ZazavEngine::Vector3{foot.x + up.x, foot.y + up.y, foot.z + up.z}, radius);
    float height = Fixed::ToFloat(motor->GetHeight());
    DebugDraw::GizmoCapsule(foot, ZazavEngine::Vector3{foot.x, foot.y + height, foot.z}, colour, radius);
}

void UnitSequences::DumpState(Unit& unit, std::string& text, int32_t indent)
{
    std::string name = Live(unit.toggledObjects) ? lookup_detail::Utf8(unit.toggledObjects->get_name()) : std::string();
    text += StringUtil::Indent(indent) + kDumpNameLabel + name;
    IUnitCharacterData* data = unit.GetCharacterData();
    if (data != nullptr && data->GetKindBit() != 0)
        text += kDumpKindText;
    text += kDumpSlotLabel + std::to_string(unit.GetRosterSlot()) + kDumpLevelLabel + std::to_string(unit.GetLevel()) +
            "\n";
    CharacterActor* actor = unit.GetActor();
    // The unit's first line is already in the text when this raises, so callers that cannot take
    // the error check the actor beforehand.
    if (actor == nullptr)
        script::RaiseNullReference("Unit: no actor");
    std::string inner = StringUtil::Indent(indent + 1);
    text += inner + kDumpStateLabel + actor->currentState + "\n";
    text += inner + kDumpKindLabel + std::to_string(actor->GetKind()) + "\n";
    AnimationPlayer* player = unit.GetAnimationPlayer();
    text += inner + kDumpFrameLabel + std::to_string(player != nullptr ? player->GetCurrentFrame() : 0) + "\n";
}

void UnitDebugView::ReadSwitch()
{
    const char* on = std::getenv(kSwitch);
    // Only the exact value 1 switches the view on; unset, empty or "true" leave it off. Frame and
    // Deactivated do not test the flag, so that is up to their caller.
    enabled = on != nullptr && std::string(on) == "1";
}

void UnitDebugView::Frame(Unit& unit)
{
    if (UnitSequences::HasEnabledAttachment(unit))
        UnitSequences::DrawBodyGizmos(unit, 0, 1, 0, 1);
    else
        UnitSequences::DrawBodyGizmos(unit, 1, 1, 1, 1);
}

void UnitDebugView::Deactivated(Unit& unit)
{
    // The dump needs the actor; a fighter without one has nothing to show.
    if (unit.GetActor() == nullptr)
        return;
    std::string text = kLogTitle;
    UnitSequences::DumpState(unit, text, 1);
    GameDebug::Log(text.c_str());
}

} // namespace zz::game
