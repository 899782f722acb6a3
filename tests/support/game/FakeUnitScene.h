/*
 * Keeps scene state in static maps keyed by object pointer, and binds engine calls that read and
 * write those maps. Objects come from the test through NewObject, Child and Add, or from the code
 * under test through Create and AddWithType; both routes end in Attach or AddOf, so lookups treat
 * them alike. An object counts as live while its m_NativePtr is set, and component searches skip
 * the ones Destroy has cleared. Install must run before anything is made, since it empties the
 * maps and sets the list that Keep roots into.
 */
#pragma once
// A small fake engine scene for the unit suites: game objects with names,
// layers, active flags, transforms (position, rotation, parent, named
// children) and components looked up and added by type, behind the engine
// calls the units reach. Objects are rooted for the suite's life.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine-api/Component.h"
#include "engine-api/GameObject.h"
#include "engine-api/Physics.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace game_test
{

struct FakeUnitScene
{
    using GameObject = ZazavEngine::GameObject;
    using Transform = ZazavEngine::Transform;

    // Only the address matters: it serves as a non-null native pointer that marks an object live.
    // The value is not read.
    static inline int alive = 0;
    // Keyed by component, transforms included; a game object is not a key of its own.
    static inline std::map<script::Object*, GameObject*> objectOf;
    // Keyed by game object and by the components AddOf makes, which share their object's
    // transform.
    static inline std::map<script::Object*, Transform*> transformOf;
    static inline std::map<GameObject*, std::vector<script::Object*>> components;
    static inline std::map<script::Object*, std::string> names;
    static inline std::map<GameObject*, int32_t> layers;
    static inline std::map<GameObject*, bool> active;
    static inline std::map<Transform*, ZazavEngine::Vector3> positions;
    static inline std::map<Transform*, ZazavEngine::Quaternion> rotations;
    static inline std::map<Transform*, ZazavEngine::Vector3> scales;
    static inline std::map<Transform*, Transform*> parents;
    static inline std::map<script::Object*, ZazavEngine::Vector3> boxCenters;
    static inline std::map<script::Object*, ZazavEngine::Vector3> boxSizes;
    static inline std::map<script::Object*, bool> triggers;
    // Keyed by parent transform and child name, so one parent holds one child per name and a later
    // one of the same name takes its place.
    static inline std::map<std::pair<Transform*, std::string>, Transform*> children;
    // Holds just the objects made through the engine's create call, so a test can tell them from
    // those it built with NewObject or Child.
    static inline std::vector<GameObject*> created;
    // Borrowed from the caller of Install, which has to keep the vector alive while objects are
    // still being made.
    static inline std::vector<script::Rooted<script::Object>>* roots = nullptr;

    // Marks o live and roots it. The maps hold plain pointers, which do not keep a script object
    // alive, so the root list does that work. With no list set, o is marked live but not rooted.
    static void Keep(script::Object* o)
    {
        static_cast<ZazavEngine::Object*>(o)->m_NativePtr = &alive;
        if (roots != nullptr)
            roots->emplace_back(o);
    }
    static std::string Text(script::String* s)
    {
        std::string out;
        int32_t n = script::StringLength(s);
        const char16_t* c = n > 0 ? script::StringChars(s) : nullptr;
        // Narrows each UTF-16 unit to one char, which is exact for ASCII names; names used as map
        // keys should stay within that.
        for (int32_t i = 0; i < n; ++i)
            out += static_cast<char>(c[i]);
        return out;
    }
    // An object with its transform, not yet in the scene's created list.
    static GameObject* NewObject(const std::string& name)
    {
        auto* go = script::New<GameObject>();
        // go is rooted before Attach allocates the transform.
        Keep(go);
        Attach(go, name);
        return go;
    }
    // Gives go its transform and enters both in the maps. The other helpers rely on these entries:
    // AddOf copies the transform and name from them, and Child keys on the transform. The
    // transform becomes the first item in the component list.
    static void Attach(GameObject* go, const std::string& name)
    {
        auto* t = script::New<Transform>();
        Keep(t);
        names[go] = name;
        names[t] = name;
        transformOf[go] = t;
        objectOf[t] = go;
        active[go] = true;
        components[go].push_back(t);
    }
    // Shared by Add and AddWithType. go must have been through Attach, since the component takes
    // its transform and name from go's entries.
    static script::Object* AddOf(GameObject* go, script::Class* klass)
    {
        script::Object* c = script::ObjectNew(klass);
        // Returns before any map is touched, so a failed allocation leaves no half-registered
        // component.
        if (c == nullptr)
            return nullptr;
        Keep(c);
        objectOf[c] = go;
        transformOf[c] = transformOf[go];
        names[c] = names[go];
        components[go].push_back(c);
        return c;
    }
    template <class T> static T* Add(GameObject* go) { return static_cast<T*>(AddOf(go, script::ClassOf<T>())); }
    // A child object under parent's transform, found by name.
    static GameObject* Child(GameObject* parent, const std::string& name)
    {
        // Made by NewObject, so the child does not appear in created.
        GameObject* go = NewObject(name);
        children[{transformOf[parent], name}] = transformOf[go];
        parents[transformOf[go]] = transformOf[parent];
        return go;
    }
    // Walks from the object's own class up through its parents, so asking for a base type also
    // matches a derived component. Interfaces are not examined.
    static bool IsOf(script::Object* c, script::Object* type)
    {
        for (script::Class* k = script::ObjectGetClass(c); k != nullptr; k = script::ClassGetParent(k))
            if (script::ClassGetSystemType(k) == type)
                return true;
        return false;
    }
    static script::Object* FindIn(GameObject* go, script::Object* type)
    {
        // Uses find rather than operator[] so that a lookup for an unknown or null object adds no
        // entry.
        auto it = components.find(go);
        if (it == components.end())
            return nullptr;
        // The first live match in order of adding wins when an object has several components of
        // the type.
        for (script::Object* c : it->second)
            if (static_cast<ZazavEngine::Object*>(c)->m_NativePtr != nullptr && IsOf(c, type))
                return c;
        return nullptr;
    }
    // Clears just the live mark of o. Its map entries and root stay, so the pointer remains usable
    // in a test's checks while component searches pass it over.
    static void Destroy(script::Object* o) { static_cast<ZazavEngine::Object*>(o)->m_NativePtr = nullptr; }

    // Engine calls.
    static GameObject* GetGameObject(ZazavEngine::Component* c) { return objectOf[c]; }
    static Transform* GetTransform(ZazavEngine::Component* c) { return transformOf[c]; }
    static Transform* GetObjectTransform(GameObject* go) { return transformOf[go]; }
    // Returns the match and also stores it where the caller will read it, null included when
    // nothing is found.
    static script::Object* FastPath(ZazavEngine::Component* c, script::Object* type, void* oneFurther)
    {
        script::Object* found = FindIn(objectOf[c], type);
        // oneFurther points one pointer past the result slot, so the slot is at index -1: with
        // 8-byte pointers, an argument of 0x1008 means the result goes to 0x1000.
        reinterpret_cast<script::Object**>(oneFurther)[-1] = found;
        return found;
    }
    static script::Object* ObjectFastPath(GameObject* go, script::Object* type, void* oneFurther)
    {
        script::Object* found = FindIn(go, type);
        reinterpret_cast<script::Object**>(oneFurther)[-1] = found;
        return found;
    }
    // Does nothing, because the lookups here compare types directly and need no prepared result.
    static void Resolve(script::Object*, void*) {}
    // Searches component lists only, so game objects themselves are not returned. Active flags are
    // not consulted.
    static script::ArrayOf<ZazavEngine::Object*> FindObjectsOfType(script::Object* type)
    {
        std::vector<script::Object*> found;
        // The map is ordered by object pointer, so the order of results across objects can differ
        // between runs; tests should not depend on it.
        for (auto& [go, list] : components)
            for (script::Object* c : list)
                if (static_cast<ZazavEngine::Object*>(c)->m_NativePtr != nullptr && IsOf(c, type))
                    found.push_back(c);
        script::Array* array = script::ArrayNew(script::ClassFromSystemType(type), static_cast<int64_t>(found.size()));
        for (size_t i = 0; i < found.size(); ++i)
            script::ArraySetReference(array, static_cast<int32_t>(i), found[i]);
        return script::ArrayOf<ZazavEngine::Object*>(array);
    }
    // Appends go's own live matches first, then those of its children, depth first. out is not
    // cleared, which is what lets the recursion gather everything into one list.
    static void Collect(GameObject* go, script::Object* type, bool recursive, std::vector<script::Object*>& out)
    {
        for (script::Object* c : components[go])
            if (static_cast<ZazavEngine::Object*>(c)->m_NativePtr != nullptr && IsOf(c, type))
                out.push_back(c);
        if (!recursive)
            return;
        // Scans the whole child map and keeps the entries whose parent is go's transform. Siblings
        // are visited in name order, since the name is the second part of the key.
        for (auto& [key, child] : children)
            if (key.first == transformOf[go])
                Collect(objectOf[child], type, true, out);
    }
    // Uses only the type and the second of the four flags. The others and the last argument are
    // ignored, so components on inactive objects are included and the matches come back in a new
    // array.
    static script::Object* ComponentsInternal(GameObject* go, script::Object* type, int32_t, int32_t recursive, int32_t,
                                              int32_t, script::Object*)
    {
        std::vector<script::Object*> found;
        Collect(go, type, recursive != 0, found);
        script::Array* array = script::ArrayNew(script::ClassFromSystemType(type), static_cast<int64_t>(found.size()));
        for (size_t i = 0; i < found.size(); ++i)
            script::ArraySetReference(array, static_cast<int32_t>(i), found[i]);
        return array;
    }
    static ZazavEngine::Component* AddWithType(GameObject* go, script::Object* type)
    {
        return static_cast<ZazavEngine::Component*>(AddOf(go, script::ClassFromSystemType(type)));
    }
    static script::String* GetName(ZazavEngine::Object* o) { return script::StringNew(names[o].c_str()); }
    static void SetLayer(GameObject* go, int32_t v) { layers[go] = v; }
    static int32_t GetLayer(GameObject* go) { return layers[go]; }
    // Script booleans cross the call boundary as int32_t, hence the conversions here and in
    // GetActive.
    static void SetActive(GameObject* go, int32_t v) { active[go] = v != 0; }
    // Reads the object's own flag; its parents are not consulted.
    static int32_t GetActive(GameObject* go) { return active[go] ? 1 : 0; }
    static Transform* Find(Transform* t, script::String* name)
    {
        // Matches one whole name among direct children. A path such as "A/B" is looked up as a
        // single name, not walked level by level.
        auto it = children.find({t, Text(name)});
        return it != children.end() ? it->second : nullptr;
    }
    // The script object already exists when this call arrives, so the fake marks it live, attaches
    // a transform and records it. A null name falls back to the default text.
    static void Create(GameObject* go, script::String* name)
    {
        go->m_NativePtr = &alive;
        Attach(go, name != nullptr ? Text(name) : "New Game Object");
        created.push_back(go);
    }
    // The last argument is ignored and no position is recalculated: stored positions stay as they
    // were set, whatever the parent.
    static void SetParent(Transform* t, Transform* parent, int32_t)
    {
        parents[t] = parent;
        // The key uses the name held at this moment, so the name must be in place first; SetName
        // covers a rename that comes later.
        children[{parent, names[t]}] = t;
    }
    // A rename keeps the object findable under its parent by the new name.
    static void SetName(ZazavEngine::Object* o, script::String* name)
    {
        const std::string text = Text(name);
        names[o] = text;
        // Both a game object and a component made by AddOf lead to the shared transform, whose
        // name follows the change. An object with no entry ends here with only its own name
        // changed.
        auto go = transformOf.find(o);
        if (go == transformOf.end())
            return;
        names[go->second] = text;
        if (auto p = parents.find(go->second); p != parents.end())
            children[{p->second, text}] = go->second;
    }
    static int32_t InstanceIdOffset() { return 0; }
    static void GetPosition(Transform* t, ZazavEngine::Vector3* v) { *v = positions[t]; }
    static void SetPosition(Transform* t, ZazavEngine::Vector3* v) { positions[t] = *v; }
    static void GetRotation(Transform* t, ZazavEngine::Quaternion* q)
    {
        // An unset rotation reads as the identity, with w of 1; a default map entry would not
        // promise that.
        auto it = rotations.find(t);
        *q = it != rotations.end() ? it->second : ZazavEngine::Quaternion{0, 0, 0, 1};
    }
    static void SetRotation(Transform* t, ZazavEngine::Quaternion* q) { rotations[t] = *q; }
    static void GetScale(Transform* t, ZazavEngine::Vector3* v)
    {
        // An unset scale reads as 1 on each axis, so an untouched object keeps its size.
        auto it = scales.find(t);
        *v = it != scales.end() ? it->second : ZazavEngine::Vector3{1, 1, 1};
    }
    static void SetScale(Transform* t, ZazavEngine::Vector3* v) { scales[t] = *v; }
    static void SetTrigger(ZazavEngine::Object* c, int32_t v) { triggers[c] = v != 0; }
    static void GetBoxCenter(ZazavEngine::BoxCollider* b, ZazavEngine::Vector3* v) { *v = boxCenters[b]; }
    static void SetBoxCenter(ZazavEngine::BoxCollider* b, ZazavEngine::Vector3* v) { boxCenters[b] = *v; }
    static void GetBoxSize(ZazavEngine::BoxCollider* b, ZazavEngine::Vector3* v) { *v = boxSizes[b]; }
    static void SetBoxSize(ZazavEngine::BoxCollider* b, ZazavEngine::Vector3* v) { boxSizes[b] = *v; }
    // This and the next two accept the call and store nothing, so a test cannot see these changes
    // through the scene.
    static void Ignore1(ZazavEngine::Object*) {}
    static void IgnoreStatic(GameObject*, int32_t) {}
    static void SetEnabled(ZazavEngine::Behaviour*, int32_t) {}

    // Call once at the start of a test, before objects are made: whatever was registered earlier
    // is forgotten. The caller's root list is stored but not emptied.
    static void Install(std::vector<script::Rooted<script::Object>>* keep)
    {
        roots = keep;
        for (auto* m : {&objectOf})
            m->clear();
        transformOf.clear(), components.clear(), names.clear(), layers.clear(), active.clear();
        positions.clear(), rotations.clear(), scales.clear(), parents.clear(), children.clear(), created.clear();
        boxCenters.clear(), boxSizes.clear(), triggers.clear();
        // Each string names the engine method with its parameter types. For instance methods the
        // object comes first in the C++ function, by-reference values arrive as pointers and
        // booleans as int32_t.
        script::AddInternalCall("ZazavEngine.Component::get_gameObject()", &GetGameObject);
        script::AddInternalCall("ZazavEngine.Component::get_transform()", &GetTransform);
        script::AddInternalCall("ZazavEngine.GameObject::get_transform()", &GetObjectTransform);
        script::AddInternalCall("ZazavEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)", &FastPath);
        script::AddInternalCall("ZazavEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)",
                                &ObjectFastPath);
        script::AddInternalCall("ZazavEngine.Component::Internal_ResolveComponentType(System.Type,System.IntPtr)",
                                &Resolve);
        script::AddInternalCall("ZazavEngine.GameObject::Internal_AddComponentWithType(System.Type)", &AddWithType);
        script::AddInternalCall(
            "ZazavEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,"
            "System.Boolean,System.Boolean,System.Object)",
            &ComponentsInternal);
        script::AddInternalCall("ZazavEngine.Object::get_name()", &GetName);
        script::AddInternalCall("ZazavEngine.Collider::set_isTrigger(System.Boolean)", &SetTrigger);
        script::AddInternalCall("ZazavEngine.Object::set_name(System.String)", &SetName);
        script::AddInternalCall("ZazavEngine.Object::GetOffsetOfInstanceIDInCPlusPlusObject()", &InstanceIdOffset);
        script::AddInternalCall("ZazavEngine.Object::FindObjectsOfType(System.Type)", &FindObjectsOfType);
        script::AddInternalCall("ZazavEngine.GameObject::set_layer(System.Int32)", &SetLayer);
        script::AddInternalCall("ZazavEngine.GameObject::get_layer()", &GetLayer);
        script::AddInternalCall("ZazavEngine.GameObject::SetActive(System.Boolean)", &SetActive);
        script::AddInternalCall("ZazavEngine.GameObject::get_activeInHierarchy()", &GetActive);
        script::AddInternalCall("ZazavEngine.Transform::Find(System.String)", &Find);
        script::AddInternalCall(
            "ZazavEngine.GameObject::Internal_CreateGameObject(ZazavEngine.GameObject,System.String)", &Create);
        script::AddInternalCall("ZazavEngine.Transform::SetParent(ZazavEngine.Transform,System.Boolean)", &SetParent);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_position(ZazavEngine.Vector3&)", &GetPosition);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_position(ZazavEngine.Vector3&)", &SetPosition);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_rotation(ZazavEngine.Quaternion&)", &GetRotation);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_rotation(ZazavEngine.Quaternion&)", &SetRotation);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_get_localScale(ZazavEngine.Vector3&)", &GetScale);
        script::AddInternalCall("ZazavEngine.Transform::INTERNAL_set_localScale(ZazavEngine.Vector3&)", &SetScale);
        script::AddInternalCall("ZazavEngine.BoxCollider::INTERNAL_get_center(ZazavEngine.Vector3&)", &GetBoxCenter);
        script::AddInternalCall("ZazavEngine.BoxCollider::INTERNAL_set_center(ZazavEngine.Vector3&)", &SetBoxCenter);
        script::AddInternalCall("ZazavEngine.BoxCollider::INTERNAL_get_size(ZazavEngine.Vector3&)", &GetBoxSize);
        script::AddInternalCall("ZazavEngine.BoxCollider::INTERNAL_set_size(ZazavEngine.Vector3&)", &SetBoxSize);
        script::AddInternalCall("ZazavEngine.Object::DontDestroyOnLoad(ZazavEngine.Object)", &Ignore1);
        script::AddInternalCall("ZazavEngine.GameObject::set_isStatic(System.Boolean)", &IgnoreStatic);
        script::AddInternalCall("ZazavEngine.Behaviour::set_enabled(System.Boolean)", &SetEnabled);
    }
};

} // namespace game_test
