/*
 * Stands in for the engine beneath the layout tests: one in-memory scene holds the hierarchy, rect
 * values and canvas settings, and the script runtime's internal calls are answered from it.
 * InstallLayoutFakes empties that scene and binds the functions by name, so it has to run before
 * NewRect adds objects. Component code then reads and writes the scene through the bound calls,
 * while tests reach it through TheScene, StateOf and PlacementOf. Rect sizes are not stored but
 * worked out from the anchors up the parent chain at each query, so a change to a parent shows at
 * once in its children.
 */
#include "tests/engine-api/UI/Layout/LayoutFakes.h"

#include <algorithm>
#include <array>

#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace layout_fakes
{
// Declared ahead because ParentSize and GetRect call each other, climbing one parent per round.
void GetRect(script::Object* t, ZazavEngine::Rect* out);

namespace
{
using script::Object;
using ZazavEngine::Rect;

// Keyed by object address. Looking up an unknown key with the subscript adds an empty entry, so an
// object the scene was never told about reads as having no parent, no children and no game object.
Scene g_Scene;

// An object counts as alive while its native pointer is set. Destroy clears just that pointer and
// leaves the tables alone, so component lookups have to ask here.
bool Live(Object* o)
{
    return o != nullptr && static_cast<ZazavEngine::Object*>(o)->m_NativePtr != nullptr;
}

// Needs the component itself enabled and no inactive object from its own up to the root. One
// inactive grandparent is enough to give 0. A component without a game object skips the walk and
// depends on its own flag alone.
int32_t IsActiveAndEnabled(Object* b)
{
    GameObject* go = g_Scene.gameObjectOf[b];
    bool active = true;
    for (Object* t = go != nullptr ? g_Scene.rectOf[go] : nullptr; t != nullptr; t = g_Scene.parentOf[t])
        if (g_Scene.inactive.count(g_Scene.gameObjectOf[t]))
            active = false;
    return active && !g_Scene.disabled.count(b) ? 1 : 0;
}
// Looks at the component's own flag only; inactive ancestors make no difference here, unlike in
// IsActiveAndEnabled.
int32_t IsEnabled(Object* b)
{
    return g_Scene.disabled.count(b) ? 0 : 1;
}
int32_t ActiveInHierarchy(Object* go)
{
    for (Object* t = g_Scene.rectOf[go]; t != nullptr; t = g_Scene.parentOf[t])
        if (g_Scene.inactive.count(g_Scene.gameObjectOf[t]))
            return 0;
    return 1;
}
Object* TransformOfObject(Object* go)
{
    return g_Scene.rectOf[go];
}
Object* TransformOfComponent(Object* c)
{
    GameObject* go = g_Scene.gameObjectOf[c];
    return go != nullptr ? g_Scene.rectOf[go] : nullptr;
}
Object* GameObjectOfComponent(Object* c)
{
    return g_Scene.gameObjectOf[c];
}
void ComponentsForList(Object* self, Object* type, Object* results)
{
    auto* list = static_cast<script::List<Component*>*>(results);
    // The caller may pass a list it has used before, so old results go first. Matches follow in
    // the order the components were added.
    list->Clear();
    script::Class* klass = script::ClassFromSystemType(type);
    for (Component* c : g_Scene.components[g_Scene.gameObjectOf[self]])
        if (Live(c) && script::ObjectIsInstance(c, klass))
            list->Add(c);
}
void NoEngineType(Object*, void*) {}
// The last argument points one pointer past the slot for the result, so the answer is written one
// pointer before it. The slot is written even when nothing matches, so the caller reads null and
// not an old value. The first live match in order of adding wins.
Object* ComponentFastPath(Object* self, Object* type, void* oneFurther)
{
    script::Class* klass = script::ClassFromSystemType(type);
    Object* found = nullptr;
    for (Component* c : g_Scene.components[g_Scene.gameObjectOf[self]])
        if (Live(c) && script::ObjectIsInstance(c, klass))
        {
            found = c;
            break;
        }
    *(static_cast<Object**>(oneFurther) - 1) = found;
    return found;
}
Object* ParentOf(Object* t)
{
    return g_Scene.parentOf[t];
}
int32_t ChildCount(Object* t)
{
    return int32_t(g_Scene.childrenOf[t].size());
}
Object* ChildOf(Object* t, int32_t i)
{
    // The checked access throws on an index out of range instead of reading past the children.
    return g_Scene.childrenOf[t].at(size_t(i));
}

// A root reports a parent of size zero, so its anchors contribute nothing and its size is its
// sizeDelta.
Vector2 ParentSize(Object* t)
{
    RectTransform* parent = g_Scene.parentOf[t];
    if (parent == nullptr)
        return {0, 0};
    Rect r{};
    GetRect(parent, &r);
    return {r.m_Width, r.m_Height};
}
} // namespace

// The size is the anchors' share of the parent plus sizeDelta, and the origin is relative to the
// pivot. With a parent 300 wide, anchors from 0 to 1, a sizeDelta of -20 and a pivot of 0.5, the
// width is 300 * 1 - 20 = 280 and x is -140.
void GetRect(Object* t, Rect* out)
{
    // This reference is held while ParentSize may add entries to the same table, so the container
    // must keep references valid on insertion.
    const RectState& s = g_Scene.rects[t];
    const Vector2 p = ParentSize(t);
    const float w = p.x * (s.anchorMax.x - s.anchorMin.x) + s.sizeDelta.x;
    const float h = p.y * (s.anchorMax.y - s.anchorMin.y) + s.sizeDelta.y;
    *out = Rect{-s.pivot.x * w, -s.pivot.y * h, w, h};
}

namespace
{
// The pasted word names both the RectState member and the property in the bound call, so this list
// and the ZZ_RECT_CALLS list have to stay in step.
#define ZZ_RECT_ACCESSORS(member)                                                                                      \
    void Get_##member(Object* t, Vector2* v) { *v = g_Scene.rects[t].member; }                                         \
    void Set_##member(Object* t, Vector2* v) { g_Scene.rects[t].member = *v; }
ZZ_RECT_ACCESSORS(anchorMin)
ZZ_RECT_ACCESSORS(anchorMax)
ZZ_RECT_ACCESSORS(anchoredPosition)
ZZ_RECT_ACCESSORS(sizeDelta)
ZZ_RECT_ACCESSORS(pivot)
#undef ZZ_RECT_ACCESSORS

void OffsetInit(Object* o)
{
    // The four sides are stored as left, right, top, bottom. The accessors below and both sums
    // rely on that order.
    g_Scene.offsets[o] = {0, 0, 0, 0};
}
void OffsetCleanup(Object*) {}
#define ZZ_OFFSET_SIDE(name, index)                                                                                    \
    int32_t OffsetGet_##name(Object* o) { return g_Scene.offsets[o][index]; }                                          \
    void OffsetSet_##name(Object* o, int32_t v) { g_Scene.offsets[o][index] = v; }
ZZ_OFFSET_SIDE(left, 0)
ZZ_OFFSET_SIDE(right, 1)
ZZ_OFFSET_SIDE(top, 2)
ZZ_OFFSET_SIDE(bottom, 3)
#undef ZZ_OFFSET_SIDE
int32_t OffsetHorizontal(Object* o)
{
    return g_Scene.offsets[o][0] + g_Scene.offsets[o][1];
}
int32_t OffsetVertical(Object* o)
{
    return g_Scene.offsets[o][2] + g_Scene.offsets[o][3];
}

// Runs the routine up to its first yield at once and queues it only if it has more to do. The
// caller gets null instead of a coroutine handle.
Object* StartCoroutine(Object*, Object* routine)
{
    script::IEnumerator e(routine);
    if (e.MoveNext())
        g_Scene.coroutines.push_back(routine);
    return nullptr;
}

int32_t RenderMode(Object*)
{
    return g_Scene.renderMode;
}
int32_t IsRootCanvas(Object*)
{
    return g_Scene.rootCanvas ? 1 : 0;
}
int32_t TargetDisplay(Object*)
{
    return g_Scene.targetDisplay;
}
void SetScaleFactor(Object*, float v)
{
    // Logged as text in call order, so a test can check values and sequence together: 2 becomes
    // "scale 2.000000".
    g_Scene.pushed.push_back("scale " + std::to_string(v));
}
void SetReferencePixelsPerUnit(Object*, float v)
{
    g_Scene.pushed.push_back("ppu " + std::to_string(v));
}
int32_t ScreenWidth()
{
    return g_Scene.screenWidth;
}
int32_t ScreenHeight()
{
    return g_Scene.screenHeight;
}
float ScreenDpi()
{
    return g_Scene.dpi;
}
script::String* NameOf(Object*)
{
    return script::StringNew("rect");
}
} // namespace

Scene& TheScene()
{
    return g_Scene;
}

void InstallLayoutFakes()
{
    // Drops the hierarchy, settings, log and waiting coroutines of an earlier test, so rects made
    // before this call are no longer known.
    g_Scene = Scene{};
    script::AddInternalCall("ZazavEngine.Behaviour::get_isActiveAndEnabled", &IsActiveAndEnabled);
    script::AddInternalCall("ZazavEngine.Behaviour::get_enabled", &IsEnabled);
    script::AddInternalCall("ZazavEngine.GameObject::get_activeInHierarchy", &ActiveInHierarchy);
    script::AddInternalCall("ZazavEngine.GameObject::get_transform", &TransformOfObject);
    script::AddInternalCall("ZazavEngine.Component::get_transform", &TransformOfComponent);
    script::AddInternalCall("ZazavEngine.Component::get_gameObject", &GameObjectOfComponent);
    script::AddInternalCall("ZazavEngine.Component::GetComponentsForListInternal", &ComponentsForList);
    script::AddInternalCall("ZazavEngine.Component::Internal_ResolveComponentType", &NoEngineType);
    script::AddInternalCall("ZazavEngine.Component::GetComponentFastPath", &ComponentFastPath);
    script::AddInternalCall("ZazavEngine.Transform::get_parentInternal", &ParentOf);
    script::AddInternalCall("ZazavEngine.Transform::get_childCount", &ChildCount);
    script::AddInternalCall("ZazavEngine.Transform::GetChild", &ChildOf);
    script::AddInternalCall("ZazavEngine.RectTransform::INTERNAL_get_rect", &GetRect);
#define ZZ_RECT_CALLS(member)                                                                                          \
    script::AddInternalCall("ZazavEngine.RectTransform::INTERNAL_get_" #member, &Get_##member);                         \
    script::AddInternalCall("ZazavEngine.RectTransform::INTERNAL_set_" #member, &Set_##member);
    ZZ_RECT_CALLS(anchorMin)
    ZZ_RECT_CALLS(anchorMax)
    ZZ_RECT_CALLS(anchoredPosition)
    ZZ_RECT_CALLS(sizeDelta)
    ZZ_RECT_CALLS(pivot)
#undef ZZ_RECT_CALLS
    script::AddInternalCall("ZazavEngine.RectOffset::Init", &OffsetInit);
    script::AddInternalCall("ZazavEngine.RectOffset::Cleanup", &OffsetCleanup);
#define ZZ_OFFSET_CALLS(name)                                                                                          \
    script::AddInternalCall("ZazavEngine.RectOffset::get_" #name, &OffsetGet_##name);                                   \
    script::AddInternalCall("ZazavEngine.RectOffset::set_" #name, &OffsetSet_##name);
    ZZ_OFFSET_CALLS(left)
    ZZ_OFFSET_CALLS(right)
    ZZ_OFFSET_CALLS(top)
    ZZ_OFFSET_CALLS(bottom)
#undef ZZ_OFFSET_CALLS
    script::AddInternalCall("ZazavEngine.RectOffset::get_horizontal", &OffsetHorizontal);
    script::AddInternalCall("ZazavEngine.RectOffset::get_vertical", &OffsetVertical);
    script::AddInternalCall("ZazavEngine.MonoBehaviour::StartCoroutine_Auto_Internal", &StartCoroutine);
    script::AddInternalCall("ZazavEngine.Canvas::get_renderMode", &RenderMode);
    script::AddInternalCall("ZazavEngine.Canvas::get_isRootCanvas", &IsRootCanvas);
    script::AddInternalCall("ZazavEngine.Canvas::get_targetDisplay", &TargetDisplay);
    script::AddInternalCall("ZazavEngine.Canvas::set_scaleFactor", &SetScaleFactor);
    script::AddInternalCall("ZazavEngine.Canvas::set_referencePixelsPerUnit", &SetReferencePixelsPerUnit);
    script::AddInternalCall("ZazavEngine.Screen::get_width", &ScreenWidth);
    script::AddInternalCall("ZazavEngine.Screen::get_height", &ScreenHeight);
    script::AddInternalCall("ZazavEngine.Screen::get_dpi", &ScreenDpi);
    script::AddInternalCall("ZazavEngine.Object::ToString", &NameOf);
}

RectTransform* NewRect(RectTransform* parent, Vector2 size)
{
    auto* go = script::New<GameObject>();
    // Liveness only asks whether the pointer is set, so the object's own address serves as well as
    // a real native one.
    go->m_NativePtr = go;
    auto* rect = script::New<RectTransform>();
    rect->m_NativePtr = rect;
    g_Scene.rectOf[go] = rect;
    g_Scene.gameObjectOf[rect] = go;
    g_Scene.components[go].push_back(rect);
    // Stored for roots as well; the null ends the walks up the tree.
    g_Scene.parentOf[rect] = parent;
    if (parent != nullptr)
        g_Scene.childrenOf[parent].push_back(rect);
    // Only the size is set; anchors, pivot and position keep the defaults of RectState.
    g_Scene.rects[rect].sizeDelta = size;
    return rect;
}

GameObject* GameObjectOf(RectTransform* rect)
{
    return g_Scene.gameObjectOf[rect];
}

// The object stays in the scene's tables: a destroyed rect still counts as a child of its parent,
// and its own children stay alive. Component queries no longer return it.
void Destroy(ZazavEngine::Object* o)
{
    o->m_NativePtr = nullptr;
}

// Hands out the stored state itself, so an edit through it takes effect at the next rect query.
RectState& StateOf(RectTransform* rect)
{
    return g_Scene.rects[rect];
}

// Turns the pivot-based, upward-growing coordinates into distances from the parent's top left. In
// a 300 by 200 parent, take a 100 by 100 child anchored at (0, 1) with a centred pivot and
// position (250, -150). Its pivot lies at (250, 50), its bottom at 0, so left is 250 - 50 = 200
// and top is 200 - (0 + 100) = 100.
Placement PlacementOf(RectTransform* rect)
{
    Rect r{};
    GetRect(rect, &r);
    const RectState& s = g_Scene.rects[rect];
    const Vector2 p = ParentSize(rect);
    const float pivotX = p.x * (s.anchorMin.x + (s.anchorMax.x - s.anchorMin.x) * s.pivot.x) + s.anchoredPosition.x;
    const float pivotY = p.y * (s.anchorMin.y + (s.anchorMax.y - s.anchorMin.y) * s.pivot.y) + s.anchoredPosition.y;
    const float bottom = pivotY - s.pivot.y * r.m_Height;
    return {pivotX - s.pivot.x * r.m_Width, p.y - (bottom + r.m_Height), r.m_Width, r.m_Height};
}

void StepCoroutines()
{
    std::vector<Object*> waiting;
    // The queue is emptied before stepping, so a routine started by another one during this step
    // waits for the next call, and the loop does not run over a vector that is growing. Routines
    // that finish are not queued again.
    waiting.swap(g_Scene.coroutines);
    for (Object* routine : waiting)
        if (script::IEnumerator(routine).MoveNext())
            g_Scene.coroutines.push_back(routine);
}
} // namespace layout_fakes
