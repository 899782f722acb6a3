/*
 * Answers the engine's internal calls from one global Scene, where state is looked up by object
 * address. InstallMaskingScene has to run first, as it creates the scene and points the calls at
 * the functions here. MakeNode and Add then create live script objects and register their
 * addresses, which is how a call that receives a bare object finds its node. Setters called by the
 * code under test write into the renderer and material states, and tests read these back or change
 * the scene's flags directly.
 */
#pragma once

// A small fake scene behind the engine calls masks and maskable graphics
// make: objects with a parent, an activity flag, a world origin and a size
// (the rect transform's rect runs from the origin), components in order with
// their own enabled flags, canvases that may override sorting, canvas
// renderers and materials that remember what they were told. Installed over
// the recording fakes of UIFakes.h; the last registration of a name wins.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine-api/Canvas.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Rect.h"
#include "engine-api/RectTransform.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/engine-api/ManagedTestText.h"

namespace masking_scene
{
using script::Object;

// One game object with its transform and components. The parent and children links are kept on
// both sides, because lookups walk up through one and down through the other. The pointers own
// nothing; the scene frees the nodes.
struct Node
{
    Object* go = nullptr;
    Object* transform = nullptr;
    Node* parent = nullptr;
    std::vector<Node*> children;
    std::vector<Object*> components; // the transform first
    // The node's own flag; whether it is active in the scene depends on its ancestors too.
    bool active = true;
    // The origin is in world space, so moving a parent does not move its children.
    float x = 0, y = 0, width = 0, height = 0;
};

struct RendererState
{
    bool hasPop = false;
    int32_t popCount = 0;
    Object* pop = nullptr;
    Object* material = nullptr;
    bool clipping = false;
    ZazavEngine::Rect clip{0, 0, 0, 0};
    // Counts enabling and disabling alike, which shows a repeated call that leaves the clip as it
    // was.
    int clipCalls = 0;
    bool cull = false;
    // Set by a test; the fakes here just read it.
    bool moved = false;
};

struct MaterialState
{
    // What HasProperty answers. It is separate from the values, so a float can be stored under an
    // id that is not listed here.
    std::set<int32_t> properties;
    std::map<int32_t, float> values;
    std::set<std::string> keywords;
    std::string name;
    int32_t hideFlags = 0;
    // The source of a copy, so a variant can be traced to its base.
    Object* copiedFrom = nullptr;
};

struct Scene
{
    std::vector<Node*> nodes;
    std::map<Object*, Node*> nodeOf; // game objects, transforms and components
    // Lists the exceptions: a behaviour counts as enabled until it is put in here, and a canvas
    // does not override sorting until it is in the set below.
    std::set<Object*> disabled;      // behaviours
    std::set<Object*> overriding;    // canvases
    std::map<Object*, RendererState> renderers;
    // A map keeps references to its entries valid while others are added, which code holding a
    // MaterialState reference relies on.
    std::map<Object*, MaterialState> materials;
    std::map<std::string, int32_t> ids;
    std::vector<std::string> destroyed; // names, in order
    std::vector<Object*> detached;      // SetParent(none)
    bool playing = true;
    // Frees the nodes only, not the script objects they point to. Node pointers a test still holds
    // are dead afterwards.
    ~Scene()
    {
        for (Node* n : nodes)
            delete n;
    }
};
inline Scene* g_Scene = nullptr;

// Null for an object that was not registered by MakeNode or Add.
inline Node* NodeOf(Object* o)
{
    auto it = g_Scene->nodeOf.find(o);
    return it != g_Scene->nodeOf.end() ? it->second : nullptr;
}
// One inactive ancestor is enough for false. A null node passes as active, so callers check for
// null first.
inline bool InHierarchy(Node* n)
{
    for (; n != nullptr; n = n->parent)
        if (!n->active)
            return false;
    return true;
}

// Needs a registered object, active nodes all the way up and no entry in the disabled set.
inline int32_t IsActiveAndEnabled(Object* b)
{
    Node* n = NodeOf(b);
    return n != nullptr && InHierarchy(n) && !g_Scene->disabled.count(b) ? 1 : 0;
}
// The component's own flag alone; the activity of its node plays no part.
inline int32_t Enabled(Object* b)
{
    return g_Scene->disabled.count(b) ? 0 : 1;
}
inline int32_t ActiveInHierarchy(Object* go)
{
    Node* n = NodeOf(go);
    return n != nullptr && InHierarchy(n) ? 1 : 0;
}
inline Object* GameObjectOf(Object* c)
{
    Node* n = NodeOf(c);
    return n != nullptr ? n->go : nullptr;
}
inline Object* TransformOf(Object* o)
{
    Node* n = NodeOf(o);
    return n != nullptr ? n->transform : nullptr;
}
inline Object* ParentOf(Object* t)
{
    Node* n = NodeOf(t);
    return n != nullptr && n->parent != nullptr ? n->parent->transform : nullptr;
}

// Fills a list of the caller's element type through its own methods.
inline void Fill(Object* results, const std::vector<Object*>& found)
{
    // The element type is known only at run time, so the list's methods are looked up by name on
    // its actual class.
    script::Class* listClass = script::ObjectGetClass(results);
    Object* exception = nullptr;
    // Emptied first, so the results replace what the caller's list held.
    script::MethodInvoke(script::ClassGetMethodFromName(listClass, "Clear", 0), results, nullptr, &exception);
    script::Method* add = script::ClassGetMethodFromName(listClass, "Add", 1);
    for (Object* c : found)
    {
        // The elements are references, so the argument slot holds the object pointer itself.
        void* args[] = {c};
        script::MethodInvoke(add, results, args, &exception);
    }
}
inline void Collect(Node* n, script::Class* klass, bool includeInactive, std::vector<Object*>& out)
{
    for (Object* c : n->components)
        if (script::ObjectIsInstance(c, klass))
            out.push_back(c);
}
inline void CollectBelow(Node* n, script::Class* klass, bool includeInactive, std::vector<Object*>& out)
{
    // Everything below an inactive node is inactive too, so the whole branch can be left out here.
    if (!includeInactive && !InHierarchy(n))
        return;
    // The node comes before its children, which gives parents first, then each branch in turn.
    Collect(n, klass, includeInactive, out);
    for (Node* c : n->children)
        CollectBelow(c, klass, includeInactive, out);
}
// The game object's lookup: itself, then its children (recursive) or its
// parents (reverse), nearest first.
inline Object* ComponentsOf(Object* go, Object* type, int32_t, int32_t recursive, int32_t includeInactive,
                            int32_t reverse, Object* results)
{
    script::Class* klass = script::ClassFromSystemType(type);
    std::vector<Object*> found;
    Node* n = NodeOf(go);
    if (reverse)
    {
        // An inactive node is skipped but the walk goes on, since an active parent may stand above
        // it. From an inactive leaf below an active parent, just the parent's components are
        // found.
        for (; n != nullptr; n = n->parent)
            if (includeInactive || InHierarchy(n))
                Collect(n, klass, includeInactive != 0, found);
    }
    else if (recursive)
        CollectBelow(n, klass, includeInactive != 0, found);
    else
        Collect(n, klass, true, found);
    if (results != nullptr)
        Fill(results, found);
    return results;
}
// Looks at the object's own components only and takes them whether or not the node is active.
inline void ComponentsForList(Object* self, Object* type, Object* results)
{
    std::vector<Object*> found;
    Collect(NodeOf(self), script::ClassFromSystemType(type), true, found);
    Fill(results, found);
}
inline void NoComponentType(Object*, void*) {}
// The answer goes to the word before the address.
inline Object* ComponentFastPath(Object* self, Object* type, void* oneFurther)
{
    std::vector<Object*> found;
    Collect(NodeOf(self), script::ClassFromSystemType(type), true, found);
    // The caller passes the address one word past its result slot, so index -1 lands on the slot.
    // It is written even when nothing matches, and the first component in the order of adding
    // wins.
    static_cast<Object**>(oneFurther)[-1] = found.empty() ? nullptr : found.front();
    return nullptr;
}

inline int32_t OverridesSorting(Object* c)
{
    return g_Scene->overriding.count(c) ? 1 : 0;
}
// Each canvas met on the way up replaces the one before, so the topmost remains. Without another
// above, the canvas is its own root.
inline Object* RootCanvas(Object* c)
{
    Object* root = c;
    for (Node* n = NodeOf(c); n != nullptr; n = n->parent)
        for (Object* o : n->components)
            if (script::ObjectIsInstance(o, script::ClassOf<ZazavEngine::Canvas>()))
                root = o;
    return root;
}

// The rect is local and starts at 0; the node's origin comes in through TransformPoint. For a node
// at 10 with width 100, the corners 0 and 100 become 10 and 110.
inline void GetRect(Object* t, ZazavEngine::Rect* out)
{
    Node* n = NodeOf(t);
    *out = ZazavEngine::Rect{0, 0, n->width, n->height};
}
inline void TransformPoint(Object* t, ZazavEngine::Vector3* p, ZazavEngine::Vector3* out)
{
    Node* n = NodeOf(t);
    *out = ZazavEngine::Vector3{p->x + n->x, p->y + n->y, p->z};
}
// Transforms here only shift, with no rotation or scale, so subtracting the origin undoes
// TransformPoint.
inline void InverseTransformPoint(Object* t, ZazavEngine::Vector3* p, ZazavEngine::Vector3* out)
{
    Node* n = NodeOf(t);
    *out = ZazavEngine::Vector3{p->x - n->x, p->y - n->y, p->z};
}
// The edges belong to the rect: from origin 10 and width 100, both 10 and 110 are inside. The
// camera is ignored.
inline int32_t ContainsScreenPoint(Object* t, ZazavEngine::Vector2* p, Object*)
{
    Node* n = NodeOf(t);
    return p->x >= n->x && p->x <= n->x + n->width && p->y >= n->y && p->y <= n->y + n->height ? 1 : 0;
}
inline void SetParent(Object* t, Object* parent, int32_t)
{
    Node* n = NodeOf(t);
    // Only detaching is modelled; a call with a new parent leaves the tree as it is.
    if (parent != nullptr)
        return;
    // Recorded even if the node had no parent, so the list counts calls rather than changes.
    g_Scene->detached.push_back(t);
    if (n->parent != nullptr)
    {
        auto& siblings = n->parent->children;
        for (auto it = siblings.begin(); it != siblings.end(); ++it)
            if (*it == n)
            {
                // Erasing invalidates the iterator, so the loop must end right here.
                siblings.erase(it);
                break;
            }
    }
    n->parent = nullptr;
}

// The first access creates a default state, so a renderer needs no setting up beyond being added.
inline RendererState& Renderer(Object* r)
{
    return g_Scene->renderers[r];
}
inline void SetHasPop(Object* r, int32_t v)
{
    Renderer(r).hasPop = v != 0;
}
inline void SetPopCount(Object* r, int32_t v)
{
    Renderer(r).popCount = v;
}
// The index is ignored: a single pop material is remembered, the last one set.
inline void SetPop(Object* r, Object* m, int32_t)
{
    Renderer(r).pop = m;
}
inline void SetRendererMaterial(Object* r, Object* m, int32_t)
{
    Renderer(r).material = m;
}
inline void EnableClipping(Object* r, ZazavEngine::Rect* rect)
{
    Renderer(r).clipping = true;
    Renderer(r).clip = *rect;
    ++Renderer(r).clipCalls;
}
inline void DisableClipping(Object* r)
{
    Renderer(r).clipping = false;
    ++Renderer(r).clipCalls;
}
inline int32_t GetCull(Object* r)
{
    return Renderer(r).cull ? 1 : 0;
}
inline void SetCull(Object* r, int32_t v)
{
    Renderer(r).cull = v != 0;
}
inline int32_t HasMoved(Object* r)
{
    return Renderer(r).moved ? 1 : 0;
}
// Do-nothing answers, one per parameter list, for calls whose effect no state here records.
inline void Ignore(Object*) {}
inline void IgnoreObject(Object*, Object*) {}
inline void IgnoreInt(Object*, int32_t) {}
inline Object* None()
{
    return nullptr;
}

// The same text gets the same id for the life of the scene. Ids start at 1: the first name gets 1,
// the next new one 2.
inline int32_t PropertyToID(script::String* name)
{
    auto& ids = g_Scene->ids;
    const std::string text = engine_api_test::Utf8(name);
    auto it = ids.find(text);
    if (it != ids.end())
        return it->second;
    const int32_t id = int32_t(ids.size()) + 1;
    ids[text] = id;
    return id;
}
// Goes through the same table as the code under test, so both sides agree on an id.
inline int32_t Id(const char* name)
{
    return PropertyToID(script::StringNew(name));
}
// Creates an empty state on first access. Use a plain find where that must not happen, as GetName
// does.
inline MaterialState& MaterialOf(Object* m)
{
    return g_Scene->materials[m];
}
inline void CreateWithMaterial(Object* self, Object* source)
{
    // A null native pointer means destroyed, so the new material needs a non-null one to count as
    // live.
    static_cast<ZazavEngine::Object*>(self)->m_NativePtr = self;
    // A full copy with properties, values, keywords and name, so later changes to the variant do
    // not reach its source.
    MaterialState copy = MaterialOf(source);
    copy.copiedFrom = source;
    MaterialOf(self) = copy;
}
inline int32_t HasProperty(Object* m, int32_t id)
{
    return MaterialOf(m).properties.count(id) ? 1 : 0;
}
inline void SetFloat(Object* m, int32_t id, float v)
{
    MaterialOf(m).values[id] = v;
}
// A value that was not set reads as 0.
inline float GetFloat(Object* m, int32_t id)
{
    return MaterialOf(m).values[id];
}
inline void EnableKeyword(Object* m, script::String* k)
{
    MaterialOf(m).keywords.insert(engine_api_test::Utf8(k));
}
inline void DisableKeyword(Object* m, script::String* k)
{
    MaterialOf(m).keywords.erase(engine_api_test::Utf8(k));
}
// Names share the material table, so naming any other object gives it an entry there as well.
inline void SetName(Object* o, script::String* name)
{
    MaterialOf(o).name = engine_api_test::Utf8(name);
}
inline script::String* GetName(Object* o)
{
    // Looks without inserting. An entry made by merely asking for a name would have DestroyNow
    // record an empty name in place of the fallback.
    auto it = g_Scene->materials.find(o);
    return script::StringNew(it != g_Scene->materials.end() ? it->second.name.c_str() : "obj");
}
inline void SetHideFlags(Object* o, int32_t flags)
{
    MaterialOf(o).hideFlags = flags;
}
inline void DestroyNow(Object* o)
{
    auto* e = static_cast<ZazavEngine::Object*>(o);
    // An object without an entry is recorded under the fallback text. The entry itself stays, so a
    // destroyed material's values can still be read.
    g_Scene->destroyed.push_back(g_Scene->materials.count(o) ? MaterialOf(o).name : "object");
    // This is what makes the object count as destroyed; the script object itself lives on, and a
    // second destroy can be recognised.
    e->m_NativePtr = nullptr;
}
// The delay is ignored: the object is gone when the call returns, as with the immediate form
// below.
inline void Destroy(Object* o, float)
{
    DestroyNow(o);
}
inline void DestroyImmediate(Object* o, int32_t)
{
    DestroyNow(o);
}
inline int32_t IsPlaying()
{
    return g_Scene->playing ? 1 : 0;
}
inline int32_t IsEditor()
{
    return 0;
}

// With no channels here and no indices below, a helper built from a fake mesh starts out empty.
inline int32_t NoChannel(Object*, int32_t)
{
    return 0;
}
inline script::ArrayOf<int32_t> NoIndices(Object*, int32_t)
{
    return script::ArrayOf<int32_t>::New(0);
}

inline void InstallMaskingScene()
{
    // Drops the scene of an earlier install, so each one starts empty. Nodes from before must not
    // be used afterwards.
    delete g_Scene;
    g_Scene = new Scene();
    script::AddInternalCall("ZazavEngine.Behaviour::get_isActiveAndEnabled", &IsActiveAndEnabled);
    script::AddInternalCall("ZazavEngine.Behaviour::get_enabled", &Enabled);
    script::AddInternalCall("ZazavEngine.GameObject::get_activeInHierarchy", &ActiveInHierarchy);
    // One function serves game objects and components, because nodeOf holds both.
    script::AddInternalCall("ZazavEngine.GameObject::get_transform", &TransformOf);
    script::AddInternalCall("ZazavEngine.Component::get_gameObject", &GameObjectOf);
    script::AddInternalCall("ZazavEngine.Component::get_transform", &TransformOf);
    script::AddInternalCall("ZazavEngine.Transform::get_parentInternal", &ParentOf);
    script::AddInternalCall("ZazavEngine.Transform::SetParent", &SetParent);
    script::AddInternalCall("ZazavEngine.GameObject::GetComponentsInternal", &ComponentsOf);
    script::AddInternalCall("ZazavEngine.Component::GetComponentsForListInternal", &ComponentsForList);
    script::AddInternalCall("ZazavEngine.Component::Internal_ResolveComponentType", &NoComponentType);
    script::AddInternalCall("ZazavEngine.Component::GetComponentFastPath", &ComponentFastPath);
    script::AddInternalCall("ZazavEngine.Canvas::get_overrideSorting", &OverridesSorting);
    script::AddInternalCall("ZazavEngine.Canvas::get_rootCanvas", &RootCanvas);
    script::AddInternalCall("ZazavEngine.RectTransform::INTERNAL_get_rect", &GetRect);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_TransformPoint", &TransformPoint);
    script::AddInternalCall("ZazavEngine.Transform::INTERNAL_CALL_InverseTransformPoint", &InverseTransformPoint);
    script::AddInternalCall("ZazavEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                            &ContainsScreenPoint);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::set_hasPopInstruction", &SetHasPop);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::set_popMaterialCount", &SetPopCount);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::SetPopMaterial", &SetPop);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::SetMaterial", &SetRendererMaterial);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::set_materialCount", &IgnoreInt);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::SetTexture", &IgnoreObject);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping", &EnableClipping);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::DisableRectClipping", &DisableClipping);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::get_cull", &GetCull);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::set_cull", &SetCull);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::get_hasMoved", &HasMoved);
    script::AddInternalCall("ZazavEngine.CanvasRenderer::Clear", &Ignore);
    script::AddInternalCall("ZazavEngine.Texture2D::get_whiteTexture", &None);
    script::AddInternalCall("ZazavEngine.Shader::PropertyToID", &PropertyToID);
    script::AddInternalCall("ZazavEngine.Material::Internal_CreateWithMaterial", &CreateWithMaterial);
    script::AddInternalCall("ZazavEngine.Material::HasProperty", &HasProperty);
    script::AddInternalCall("ZazavEngine.Material::SetFloat", &SetFloat);
    script::AddInternalCall("ZazavEngine.Material::GetFloat", &GetFloat);
    script::AddInternalCall("ZazavEngine.Material::EnableKeyword", &EnableKeyword);
    script::AddInternalCall("ZazavEngine.Material::DisableKeyword", &DisableKeyword);
    script::AddInternalCall("ZazavEngine.Object::set_name", &SetName);
    script::AddInternalCall("ZazavEngine.Object::get_name", &GetName);
    // ToString gives the bare name.
    script::AddInternalCall("ZazavEngine.Object::ToString", &GetName);
    script::AddInternalCall("ZazavEngine.Object::set_hideFlags", &SetHideFlags);
    script::AddInternalCall("ZazavEngine.Object::Destroy", &Destroy);
    script::AddInternalCall("ZazavEngine.Object::DestroyImmediate", &DestroyImmediate);
    script::AddInternalCall("ZazavEngine.Application::get_isPlaying", &IsPlaying);
    script::AddInternalCall("ZazavEngine.Application::get_isEditor", &IsEditor);
    script::AddInternalCall("ZazavEngine.Mesh::HasChannel", &NoChannel);
    script::AddInternalCall("ZazavEngine.Mesh::GetIndicesImpl", &NoIndices);
}

// Building the scene.
template <class T> T* Live()
{
    T* o = static_cast<T*>(script::ObjectNewOrRaise(script::ClassOf<T>()));
    // Any non-null value marks the object as live; its own address will do.
    o->m_NativePtr = o;
    return o;
}
inline Node* MakeNode(Node* parent, float x, float y, float width, float height)
{
    auto* n = new Node();
    n->go = Live<ZazavEngine::GameObject>();
    n->transform = Live<ZazavEngine::RectTransform>();
    n->parent = parent;
    n->x = x;
    n->y = y;
    n->width = width;
    n->height = height;
    // The transform is a component as well and comes first, so component lookups can find it. The
    // game object is not in this list.
    n->components.push_back(n->transform);
    // From here on the scene owns the node.
    g_Scene->nodes.push_back(n);
    g_Scene->nodeOf[n->go] = n;
    g_Scene->nodeOf[n->transform] = n;
    // The downward link; without it a lookup through the children would miss this node.
    if (parent != nullptr)
        parent->children.push_back(n);
    return n;
}
// A component on the node, not yet enabled (the test calls OnEnable).
template <class T> T* Add(Node* n)
{
    T* c = Live<T>();
    // The order of adding is the order in which lookups find components.
    n->components.push_back(c);
    // Without this entry the component would have no game object and count as inactive.
    g_Scene->nodeOf[c] = n;
    return c;
}
// A material whose shader has the given properties.
inline ZazavEngine::Material* MakeMaterial(const char* name, std::vector<const char*> properties)
{
    auto* m = Live<ZazavEngine::Material>();
    // The reference stays good through the loop, as Id touches the id table and not the materials.
    MaterialState& s = MaterialOf(m);
    s.name = name;
    for (const char* p : properties)
        s.properties.insert(Id(p));
    return m;
}
// Lets a test read by property name what the code under test stored by id.
inline float Value(ZazavEngine::Material* m, const char* property)
{
    return MaterialOf(m).values[Id(property)];
}
} // namespace masking_scene
