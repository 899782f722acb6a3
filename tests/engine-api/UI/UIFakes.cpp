/*
 * Stands in for the engine's native side of the UI calls: InstallFakes binds plain functions to
 * internal-call names, and the functions share one state object, g_State. A test sets its inputs
 * through Fakes(), runs the UI code, then reads back counters, captured mesh data or the call log,
 * which TakeCalls joins and empties. Some fakes write to the log and others only answer, so a
 * comparison of the log covers just the recording ones. InstallFakes replaces the whole state, so
 * inputs must be set after it has run.
 */
#include "tests/engine-api/UI/UIFakes.h"

#include <cstring>

#include "engine-api/Component.h"
#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ui_test
{
namespace
{
using script::Object;

// Static storage matters here: MeshCreate hands out this object's address as a native pointer, and
// references from Fakes() stay good across InstallFakes, which assigns into the same object.
FakeState g_State;

void Record(const std::string& line)
{
    g_State.calls.push_back(line);
}

int32_t IsActiveAndEnabled(Object*)
{
    return g_State.active ? 1 : 0;
}
void GetRect(Object*, ZazavEngine::Rect* out)
{
    *out = g_State.rect;
}
// Answers with the scripted adjusted rect whatever the arguments are; g_State.rect plays no part,
// so a test needing both must set both.
void PixelAdjustRect(Object*, Object*, ZazavEngine::Rect* out)
{
    Record("PixelAdjustRect");
    *out = g_State.adjusted;
}
int32_t RenderMode(Object*)
{
    return g_State.renderMode;
}
float ScaleFactor(Object*)
{
    return g_State.scaleFactor;
}
int32_t PixelPerfect(Object*)
{
    return g_State.pixelPerfect ? 1 : 0;
}
Object* DefaultMaterial()
{
    return g_State.defaultMaterial;
}
int32_t Cull(Object*)
{
    return g_State.cull ? 1 : 0;
}
void SetMesh(Object*, Object*)
{
    Record("SetMesh");
}
void SetMaterialCount(Object*, int32_t n)
{
    Record("materialCount " + std::to_string(n));
}
// Tells materials apart by address only. While defaultMaterial is left null, a null material also
// logs as default; a different one in slot 1 logs as "SetMaterial own 1".
void SetMaterial(Object*, Object* m, int32_t i)
{
    Record(std::string("SetMaterial ") + (m == g_State.defaultMaterial ? "default" : "own") + " " +
           std::to_string(i));
}
void SetTexture(Object*, Object*)
{
    Record("SetTexture");
}
void ClearRenderer(Object*)
{
    Record("ClearRenderer");
}
Object* GetTransform(Object*)
{
    return g_State.transform;
}
// Writes nothing through the second argument, so whatever the caller stored there stands.
void NoComponentType(Object*, void*) {}
Object* NoComponent(Object*, Object*, void*)
{
    return nullptr;
}

void MeshClear(Object*, int32_t keep)
{
    Record("Clear " + std::to_string(keep));
}
// Bound to two calls: get_canAccess reads the 1 as true, get_subMeshCount reads it as a count of
// one submesh.
int32_t MeshTrue(Object*)
{
    return 1;
}
void MeshCreate(Object* mesh)
{
    static_cast<ZazavEngine::Object*>(mesh)->m_NativePtr = &g_State; // live: any non-null address
}
void NoName(Object*, Object*) {}
void NoFlags(Object*, int32_t) {}
// Logs number and count for every channel, but keeps the contents of channel 0 alone. Four
// positions log as "channel 0 4".
void SetChannel(Object*, int32_t channel, int32_t, int32_t, script::Array* values, int32_t count)
{
    Record("channel " + std::to_string(channel) + " " + std::to_string(count));
    if (channel == 0)
    {
        // The count argument, not the array's own length, decides how much is copied, at 12 bytes
        // for the three floats of a Vector3. With a count of 0 no element address is asked for and
        // positions ends up empty.
        g_State.positions.resize(size_t(count));
        if (count > 0)
            std::memcpy(g_State.positions.data(), script::ArrayElementAddress(values, 0, 12), size_t(count) * 12);
    }
}
int32_t SetTriangles(Object*, int32_t submesh, script::Array* values, int32_t count, int32_t)
{
    Record("triangles " + std::to_string(submesh) + " " + std::to_string(count));
    // Overwrites the indices of any earlier call, whichever submesh they were for, so only the
    // last write can be checked.
    g_State.indices.resize(size_t(count));
    if (count > 0)
        std::memcpy(g_State.indices.data(), script::ArrayElementAddress(values, 0, 4), size_t(count) * 4);
    return 1;
}
void RecalculateBounds(Object*)
{
    Record("bounds");
}
// Keeps the colour twice: the latest value is what GetRendererColor answers, while colorsSet holds
// the whole sequence so that intermediate steps can be checked.
void SetRendererColor(Object*, ZazavEngine::Color* c)
{
    g_State.rendererColor = *c;
    g_State.colorsSet.push_back(*c);
}
void GetRendererColor(Object*, ZazavEngine::Color* c)
{
    *c = g_State.rendererColor;
}
Object* GetGameObject(Object*)
{
    return g_State.gameObject;
}
int32_t ActiveInHierarchy(Object*)
{
    return g_State.inHierarchy ? 1 : 0;
}
float DeltaTime()
{
    return g_State.deltaTime;
}
float UnscaledDeltaTime()
{
    return g_State.unscaledDeltaTime;
}
// Runs the routine to its end at once, one step a frame.
Object* StartCoroutine(Object*, Object* routine)
{
    ++g_State.coroutinesStarted;
    script::IEnumerator e(routine);
    // The routine's effects are complete before the caller gets control back, and whatever it
    // yields is ignored. Time stands still at the scripted values: a routine adding the default
    // deltaTime of 0.25 per step needs four steps to reach 1. A routine that never ends would hang
    // the test here.
    while (e.MoveNext())
    {
    }
    // No coroutine object exists, so the caller gets null as its handle.
    return nullptr;
}
Object* GetParent(Object* t)
{
    // A lookup with find adds no entry for an unknown transform; a missing entry counts as a root
    // and ends a walk up the parents.
    auto it = g_State.parents.find(t);
    return it != g_State.parents.end() ? it->second : nullptr;
}
void ComponentsForList(Object* self, Object*, Object* results)
{
    // The graphic asks for a list of components.
    auto* list = static_cast<script::List<ZazavEngine::Component*>*>(results);
    // The caller's list may hold earlier results, so it is emptied before filling.
    list->Clear();
    // The requested type is ignored and the cast is unchecked, so a test must list only components
    // of the kind the caller asks for. An unlisted key gives an empty list.
    for (Object* c : g_State.components[self])
        list->Add(static_cast<ZazavEngine::Component*>(c));
}
// Membership in a set is the flag, here and in the next two fakes, so each object can answer
// differently and an unlisted one answers false.
int32_t Blocks(Object* g)
{
    return g_State.blocking.count(g) ? 1 : 0;
}
int32_t IgnoresParents(Object* g)
{
    return g_State.ignoringParents.count(g) ? 1 : 0;
}
int32_t OverridesSorting(Object* c)
{
    return g_State.overriding.count(c) ? 1 : 0;
}
// No component found: the results list stays empty.
Object* NoComponents(Object*, Object*, int32_t, int32_t, int32_t, int32_t, Object* results)
{
    return results;
}
// Counting is enough, because StartCoroutine has already run the routine to its end.
void StopCoroutine(Object*, Object*)
{
    ++g_State.coroutinesStopped;
}
} // namespace

FakeState& Fakes()
{
    return g_State;
}

// Empties the log as it reads it, so each check covers only the calls since the previous one and a
// second call in a row returns an empty string. Two entries come out as "Clear 1, bounds".
std::string TakeCalls()
{
    std::string out;
    for (const std::string& c : g_State.calls)
    {
        if (!out.empty())
            out += ", ";
        out += c;
    }
    g_State.calls.clear();
    return out;
}

void InstallFakes()
{
    // Resets inputs, captured data and counters alike, so nothing carries over from the test
    // before. The registrations below repeat the same name and function pairs each time, so it
    // makes no difference which binding a slot keeps.
    g_State = FakeState{};
    script::AddInternalCall("ZazavEngine.Behaviour::get_isActiveAndEnabled", &IsActiveAndEnabled);
    script::AddInternalCall("ZazavEngine.RectTransform::INTERNAL_get_rect", &GetRect);
    script::AddInternalCall("ZazavEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect", &PixelAdjustRect);
    script::AddInternalCall("ZazavEngine.Canvas::get_renderMode", &RenderMode);
    script::AddInternalCall("ZazavEngine.Canvas::get_scaleFactor", &ScaleFactor);
    script::AddInternalCall("ZazavEngine.Canvas::get_pixelPerfect", &PixelPerfect);
    script::AddInternalCall("ZazavEngine.Canvas::GetDefaultCanvasMaterial", &DefaultMaterial);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::get_cull", &Cull);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::SetMesh", &SetMesh);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::set_materialCount", &SetMaterialCount);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::SetMaterial", &SetMaterial);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::SetTexture", &SetTexture);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::Clear", &ClearRenderer);
    script::AddInternalCall("ZazavEngine.Component::get_transform", &GetTransform);
    script::AddInternalCall("ZazavEngine.Component::Internal_ResolveComponentType", &NoComponentType);
    script::AddInternalCall("ZazavEngine.Component::GetComponentFastPath", &NoComponent);
    script::AddInternalCall("ZazavEngine.Mesh::Clear", &MeshClear);
    script::AddInternalCall("ZazavEngine.Mesh::get_canAccess", &MeshTrue);
    script::AddInternalCall("ZazavEngine.Mesh::get_subMeshCount", &MeshTrue);
    script::AddInternalCall("ZazavEngine.Mesh::Internal_Create", &MeshCreate);
    script::AddInternalCall("ZazavEngine.Object::set_name", &NoName);
    script::AddInternalCall("ZazavEngine.Object::set_hideFlags", &NoFlags);
    script::AddInternalCall("ZazavEngine.Mesh::SetArrayForChannelImpl", &SetChannel);
    script::AddInternalCall("ZazavEngine.Mesh::SetTrianglesImpl", &SetTriangles);
    script::AddInternalCall("ZazavEngine.Mesh::RecalculateBounds", &RecalculateBounds);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &SetRendererColor);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::INTERNAL_CALL_GetColor", &GetRendererColor);
    script::AddInternalCall("ZazavEngine.Component::get_gameObject", &GetGameObject);
    script::AddInternalCall("ZazavEngine.GameObject::get_activeInHierarchy", &ActiveInHierarchy);
    script::AddInternalCall("ZazavEngine.GameObject::GetComponentsInternal", &NoComponents);
    script::AddInternalCall("ZazavEngine.Transform::get_parentInternal", &GetParent);
    script::AddInternalCall("ZazavEngine.Component::GetComponentsForListInternal", &ComponentsForList);
    script::AddInternalCall("ZazavEngine.CanvasGroup::get_blocksRaycasts", &Blocks);
    script::AddInternalCall("ZazavEngine.CanvasGroup::get_ignoreParentGroups", &IgnoresParents);
    script::AddInternalCall("ZazavEngine.Canvas::get_overrideSorting", &OverridesSorting);
    script::AddInternalCall("ZazavEngine.Time::get_deltaTime", &DeltaTime);
    script::AddInternalCall("ZazavEngine.Time::get_unscaledDeltaTime", &UnscaledDeltaTime);
    script::AddInternalCall("ZazavEngine.MonoBehaviour::StartCoroutine_Auto_Internal", &StartCoroutine);
    script::AddInternalCall("ZazavEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", &StopCoroutine);
}
} // namespace ui_test
