/*
 * Answers script requests for components and loaded objects by managed type, adds components by
 * managed type, and builds the display text of an object. A component query turns its System.Type
 * into a class, the class into a Matcher, and lets one of three searches append raw object
 * pointers to a temporary list; wrappers are made only at the end, as a single result, a new array
 * or the contents of a caller's List. Types that map to an engine type can skip that route through
 * GetComponentFastPath. FindAllObjectsOfType starts from all loaded objects of an engine type
 * instead, then filters by mode and by managed class.
 */
#include "Runtime/Scripting/ScriptObjectQueries.h"

#include <atomic>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/ComponentScripting.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// clang-format off
const char kMonoBehaviourAddedText[] = "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.";
// clang-format on
enum QueryKind
{
    kQueryEngineType = 0,
    kQueryScriptClass = 1,
    kQueryInterface = 2,
};

enum : int
{
    kHideFlagDontSave = 4, // FindAllObjectsOfType leaves such objects out unless asked for all
};

// Counts heap lists taken by FindAllObjectsOfType. Relaxed ordering is enough because no other
// data is published through it.
std::atomic<uint64_t> g_FindObjectsHeapLists{0};

// Tries the fast lookup first and the manager's own mapping second. Null tells the callers that
// the class must be matched by managed class instead, or that there is no manager to ask.
const TypeRecord* EngineTypeOfClass(ScriptingClassPtr klass)
{
    if (const TypeRecord* type = ScriptingManager::GetEngineTypeForScriptingClassFast(klass))
        return type;
    const MonoManager* manager = GetMonoManagerIfExists();
    return manager != nullptr ? manager->GetEngineTypeForScriptingClass(klass) : nullptr;
}

// The managed class a component answers to: the script's for a script
// component, else the class table's entry of its engine type.
ScriptingClassPtr ManagedClassOfComponent(const Zazav::Component& component)
{
    if (IsMonoBehaviourObject(&component))
        return static_cast<const MonoBehaviour&>(component).ScriptCacheClass();
    return GetScriptingClassForTypeIndex(component.GetRuntimeTypeIndex());
}

// The test applied to each component during a search. The kind decides which field counts:
// engineType is set only for kQueryEngineType, while the other two kinds compare against klass.
struct Matcher
{
    QueryKind kind;
    ScriptingClassPtr klass;
    const TypeRecord* engineType;

    bool operator()(const Zazav::Component& component) const
    {
        switch (kind)
        {
        case kQueryEngineType:
            return component.Is(engineType);
        case kQueryScriptClass:
        {
            if (!IsMonoBehaviourObject(&component))
                return false;
            ScriptingClassPtr scriptClass = static_cast<const MonoBehaviour&>(component).ScriptCacheClass();
            // A component whose script class is missing never matches; otherwise the exact class
            // and classes derived from it both do.
            return scriptClass != nullptr && (scriptClass == klass || ScriptingClassDerivesFrom(scriptClass, klass));
        }
        case kQueryInterface:
        {
            // Interfaces can be implemented by engine components as well as by scripts, so this
            // case compares the managed class of either sort.
            ScriptingClassPtr own = ManagedClassOfComponent(component);
            return own != nullptr && ScriptingClassIsSubclassOf(own, klass);
        }
        }
        return false;
    }
};

// Picks the cheapest test that fits. The engine type is tried first, so a class that has one is
// matched by component type without looking at script classes; an interface is what remains after
// the other two cases.
Matcher MakeMatcher(ScriptingClassPtr klass)
{
    if (const TypeRecord* type = EngineTypeOfClass(klass))
        return Matcher{kQueryEngineType, klass, type};
    if (!ScriptingClassIsInterface(klass))
        return Matcher{kQueryScriptClass, klass, nullptr};
    return Matcher{kQueryInterface, klass, nullptr};
}

// Appends the game object's matches; true when a single result was found.
bool SearchGameObject(const GameObject& go, const Matcher& match, bool single, dynamic_array<Object*>& found)
{
    const GameObject::Container& components = go.GetComponentContainer();
    for (size_t i = 0; i < components.size(); ++i)
    {
        Zazav::Component* c = components[i].component;
        if (c == nullptr || !match(*c))
            continue;
        found.push_back(c);
        // True means stop, and only a single-result search can return it. Without single the
        // result is false even after matches, so SearchChildren and SearchParents carry on to the
        // next object.
        if (single)
            return true;
    }
    return false;
}

// Searches the object itself before its children, so a single-result search prefers the object
// closest to the start on each branch. The start object is searched whether or not it is active.
bool SearchChildren(const GameObject& go, const Matcher& match, bool single, bool includeInactive,
                    dynamic_array<Object*>& found)
{
    if (SearchGameObject(go, match, single, found))
        return true;
    Transform* t = go.GetTransform();
    if (t == nullptr)
        return false;
    for (int i = 0; i < t->GetChildCount(); ++i)
    {
        const GameObject* child = t->GetChild(i)->GetGameObjectPtr();
        // An inactive child is skipped together with its whole subtree. Testing the child's own
        // flag is enough below the start, since the recursion only descends through children that
        // passed; an inactive start does not hide its active children.
        if (child == nullptr || !(includeInactive || child->IsSelfActive()))
            continue;
        if (SearchChildren(*child, match, single, includeInactive, found))
            return true;
    }
    return false;
}

// Walks from the start object up to the root, collecting into found. An inactive object is left
// out but does not end the walk, so its ancestors are still examined.
void SearchParents(const GameObject& start, const Matcher& match, bool single, bool includeInactive,
                   dynamic_array<Object*>& found)
{
    for (const GameObject* go = &start; go != nullptr;)
    {
        if ((includeInactive || go->IsActive()) && SearchGameObject(*go, match, single, found))
            return;
        Transform* t = go->GetTransform();
        Transform* parent = t != nullptr ? t->GetParent() : nullptr;
        go = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
}

// The list's own fields, found by name on its class.
struct ListFields
{
    uint32_t items;
    uint32_t size;
    uint32_t version;
};

bool FindListFields(ScriptingObjectPtr list, ListFields& out)
{
    ScriptingClassPtr klass = ScriptingObjectGetClass(list);
    ScriptingFieldPtr items = ScriptingClassGetField(klass, "_items");
    ScriptingFieldPtr size = ScriptingClassGetField(klass, "_size");
    ScriptingFieldPtr version = ScriptingClassGetField(klass, "_version");
    // All three fields must exist before any offset is used; FillResultList turns a false into an
    // ArgumentException, so an object of another shape is never written to.
    if (items == nullptr || size == nullptr || version == nullptr)
        return false;
    out = {ScriptingFieldGetOffset(items), ScriptingFieldGetOffset(size), ScriptingFieldGetOffset(version)};
    return true;
}

// Copies a value out of the managed object at a byte offset counted from the object's start. T
// must be trivially copyable and have the exact size of the field, as nothing here checks it.
template <class T> T ReadField(ScriptingObjectPtr o, uint32_t offset)
{
    T v;
    std::memcpy(&v, reinterpret_cast<const char*>(o) + offset, sizeof v);
    return v;
}
template <class T> void WriteField(ScriptingObjectPtr o, uint32_t offset, T v)
{
    std::memcpy(reinterpret_cast<char*>(o) + offset, &v, sizeof v);
}

// Rewrites a managed List in place through its private fields. With a backing array of 8 and 3
// matches, the array is kept, slots 0 to 2 are filled, 3 to 7 are cleared and the size becomes 3;
// with 10 matches a new array of exactly 10 replaces it. No matches leaves an empty list that
// keeps its array.
void FillResultList(ScriptingObjectPtr list, ScriptingClassPtr elementClass, const dynamic_array<Object*>& found)
{
    ListFields f;
    if (!FindListFields(list, f))
        RaiseArgumentException("The result list is no generic List.");
    const int32_t count = int32_t(found.size());
    ScriptingArrayPtr items = ReadField<ScriptingArrayPtr>(list, f.items);
    if (ScriptingArrayLength(items) < count)
    {
        items = ScriptingArrayNew(elementClass, 8, count);
        WriteField(list, f.items, items);
    }
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetElement(items, i, ScriptingWrapperOf(found[size_t(i)]));
    const int32_t length = ScriptingArrayLength(items);
    // Clears slots left from earlier contents, which would otherwise keep their managed objects
    // reachable although the list no longer counts them.
    for (int32_t i = count; i < length; ++i)
        ScriptingArraySetElement(items, i, nullptr);
    WriteField<int32_t>(list, f.size, count);
    // List enumerators compare this version, so a foreach running over the list notices that its
    // contents were replaced.
    WriteField<int32_t>(list, f.version, ReadField<int32_t>(list, f.version) + 1);
}

ScriptingClassPtr CommonComponentClass()
{
    return GetCommonScriptingClasses().component;
}

// Applies the find mode as a chain of early exits whose order matters: kFindAll bypasses even the
// hide flag, kFindIncludingAssets stops after it, and only kFindSceneObjects goes on to the
// persistence and activity tests.
bool KeepFoundObject(const Object& o, int mode)
{
    if (mode == kFindAll)
        return true;
    if ((o.GetHideFlags() & kHideFlagDontSave) != 0)
        return false;
    if (mode != kFindSceneObjects)
        return true;
    if (o.IsPersistent())
        return false;
    if (o.Is<GameObject>())
        return static_cast<const GameObject&>(o).IsActive();
    // Objects that are neither game objects nor components have no active state, so being
    // non-persistent is enough for them.
    if (!o.Is<Zazav::Component>())
        return true;
    const Zazav::Component& c = static_cast<const Zazav::Component&>(o);
    // A scriptable object is a MonoBehaviour without a game object, so it has to be accepted
    // before the hierarchy test, which only makes sense for attached components.
    if (IsMonoBehaviourObject(&o) &&
        static_cast<const MonoBehaviour&>(o).GetScriptType() == kScriptTypeScriptableObjectDerived)
        return true;
    return c.IsActiveInHierarchy();
}
} // namespace

ScriptingObjectPtr GetComponentsOfManagedType(const ComponentQuery& q)
{
    ScriptingClassPtr klass = q.typeObject != nullptr ? ScriptingClassFromSystemType(q.typeObject) : nullptr;
    if (klass == nullptr)
        RaiseArgumentException("Type cannot be null.");
    const Matcher match = MakeMatcher(klass);

    dynamic_array<Object*> found(kMemTempAlloc);
    // Without a game object nothing is searched and the result is simply empty: null for a single
    // result, an empty array, or an emptied list.
    if (q.gameObject != nullptr)
    {
        // A non-recursive query ignores includeInactive, so components on an inactive object are
        // found. For recursive ones, any direction other than kQueryParents searches the children.
        if (!q.recursive)
            SearchGameObject(*q.gameObject, match, q.singleResult, found);
        else if (q.direction == kQueryParents)
            SearchParents(*q.gameObject, match, q.singleResult, q.includeInactive, found);
        else
            SearchChildren(*q.gameObject, match, q.singleResult, q.includeInactive, found);
    }

    // Tested before the list, so a query with both singleResult and a resultList returns the
    // wrapper and leaves the list untouched.
    if (q.singleResult)
        return found.empty() ? nullptr : ScriptingWrapperOf(found[0]);
    ScriptingClassPtr elementClass = q.typedArray ? klass : CommonComponentClass();
    if (q.resultList != nullptr)
    {
        FillResultList(q.resultList, elementClass, found);
        return nullptr;
    }
    return reinterpret_cast<ScriptingObjectPtr>(ScriptingArrayOfWrappers(elementClass, found.data(), found.size()));
}

const TypeRecord* ComponentEngineTypeOfSystemType(ScriptingObjectPtr typeObject)
{
    if (const TypeRecord* type = ScriptingManager::GetEngineTypeForSystemTypeFast(typeObject))
        return type;
    ScriptingClassPtr klass = typeObject != nullptr ? ScriptingClassFromSystemType(typeObject) : nullptr;
    return klass != nullptr ? EngineTypeOfClass(klass) : nullptr;
}

ScriptingObjectPtr GetComponentFastPath(GameObject& go, ScriptingObjectPtr typeObject)
{
    // typeof(an engine component class): straight to the engine type.
    if (const TypeRecord* type = ComponentEngineTypeOfSystemType(typeObject))
        return ScriptingWrapperOf(go.QueryComponentByType(type));
    // Recursive keeps its default of false, so only this game object is searched. A type object
    // that yields no class ends in the ArgumentException raised by GetComponentsOfManagedType.
    ComponentQuery q;
    q.gameObject = &go;
    q.typeObject = typeObject;
    q.singleResult = true;
    q.includeInactive = true;
    q.typedArray = true;
    return GetComponentsOfManagedType(q);
}

ScriptingObjectPtr GetComponentByName(GameObject& go, const char* name)
{
    if (name == nullptr)
        name = "";
    const TypeRecord* type = TypeRegistry::FindTypeByName(name);
    // Engine component names take precedence over script classes. A name belonging to an engine
    // type that is no component falls through to the script search.
    if (type != nullptr && IsDerivedFrom(type, TypeOf<Zazav::Component>()))
        return ScriptingWrapperOf(go.QueryComponentByType(type));

    ScriptingClassPtr klass = nullptr;
    if (MonoManager* manager = GetMonoManagerIfExists())
    {
        dynamic_array<int32_t> scripts(kMemTempAlloc);
        for (const ScriptReference& r : manager->m_Scripts)
            scripts.push_back(r.instanceID);
        if (MonoScript* script = FindScriptByClassName(scripts, name))
            klass = script->GetScriptClass();
    }
    const GameObject::Container& components = go.GetComponentContainer();
    // Reached with no class when no registered script has the name or the script found has no
    // class. The classes of the scripts attached to this object are then compared by name; an
    // empty name is never looked up this way.
    if (klass == nullptr && name[0] != '\0')
        for (size_t i = 0; i < components.size(); ++i)
        {
            Zazav::Component* c = components[i].component;
            if (c == nullptr || !IsMonoBehaviourObject(c))
                continue;
            ScriptingClassPtr own = static_cast<MonoBehaviour*>(c)->ScriptCacheClass();
            if (own != nullptr && std::strcmp(ScriptingClassGetName(own), name) == 0)
                klass = own;
        }
    if (klass == nullptr)
        return nullptr;
    for (size_t i = 0; i < components.size(); ++i)
    {
        Zazav::Component* c = components[i].component;
        if (c == nullptr || !IsMonoBehaviourObject(c))
            continue;
        ScriptingObjectPtr instance = static_cast<MonoBehaviour*>(c)->GetInstance();
        // Accepts derived classes too: asking for the name of a base script class can return a
        // component whose script derives from it.
        if (instance != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(instance), klass))
            return instance;
    }
    return nullptr;
}

ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr typeObject, int mode)
{
    ScriptingClassPtr klass = typeObject != nullptr ? ScriptingClassFromSystemType(typeObject) : nullptr;
    if (klass == nullptr)
    {
        LogErrorF("FindAllObjectsOfType: Invalid Type");
        return nullptr;
    }
    // For a script class this resolves to a base such as MonoBehaviour, so the list gathered below
    // can hold objects of many unrelated classes; the managed class test in the loop narrows it.
    const TypeRecord* type = GetEngineTypeForManagedClass(klass);
    if (type == nullptr)
    {
        LogErrorF("FindAllObjectsOfType: The type has to be derived from ZazavEngine.Object. Type is %s.",
                  ScriptingClassGetName(klass));
        return nullptr;
    }
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllDerivedObjects(type, all, true);

    Object* stackList[kFindObjectsStackCapacity];
    Object** kept = stackList;
    // The list is sized for all candidates, since every one of them might be kept. With 249
    // candidates the stack array is used, with 250 a heap block is taken.
    if (all.size() >= kFindObjectsStackCapacity)
    {
        kept = static_cast<Object**>(
            AllocateAligned(all.size() * sizeof(Object*), alignof(Object*), kMemTempAlloc, 0, __FILE__, __LINE__));
        g_FindObjectsHeapLists.fetch_add(1, std::memory_order_relaxed);
    }
    size_t count = 0;
    for (Object* o : all)
    {
        // The mode test comes first, so no wrapper is requested for objects that are dropped
        // anyway.
        if (!KeepFoundObject(*o, mode))
            continue;
        ScriptingObjectPtr wrapper = ScriptingWrapperOf(o);
        if (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass))
            kept[count++] = o;
    }
    ScriptingArrayPtr result = ScriptingArrayOfWrappers(klass, kept, count);
    // The block is released only after the result array has been built from it, and only if it
    // came from the heap.
    if (kept != stackList)
        FreeWithLabel(kept, kMemTempAlloc);
    return result;
}

uint64_t GetFindObjectsHeapListCount()
{
    return g_FindObjectsHeapLists.load(std::memory_order_relaxed);
}

Zazav::Component* AddComponentOfManagedType(GameObject& go, ScriptingObjectPtr typeObject)
{
    ScriptingClassPtr klass = typeObject != nullptr ? ScriptingClassFromSystemType(typeObject) : nullptr;
    if (klass == nullptr)
    {
        LogWarningObjectF(go.GetInstanceID(), "AddComponent asking for invalid type");
        return nullptr;
    }
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // Only the MonoBehaviour class itself is refused here; classes derived from it take the script
    // branch below.
    if (klass == common.monoBehaviour)
    {
        LogErrorObjectF(go.GetInstanceID(), "%s", kMonoBehaviourAddedText);
        return nullptr;
    }
    CoreString error;
    Zazav::Component* added = nullptr;
    // Scripts share one engine type, so they are added under the MonoBehaviour id with the managed
    // class passed along. Other classes are matched to an engine type by bare name, without the
    // namespace, and need no class argument.
    if (common.monoBehaviour != nullptr && ScriptingClassDerivesFrom(klass, common.monoBehaviour))
        added =
            AddComponentWithChecks(go, kMonoBehaviourPersistentId, reinterpret_cast<ScriptingClass*>(klass), &error);
    else
    {
        const TypeRecord* type = TypeRegistry::FindTypeByName(ScriptingClassGetName(klass));
        if (type == nullptr)
        {
            LogWarningObjectF(go.GetInstanceID(), "AddComponent asking for \"%s\" which is not a Zazav engine type.",
                              ScriptingClassGetName(klass));
            return nullptr;
        }
        added = AddComponentWithChecks(go, type->persistentId, nullptr, &error);
    }
    // A refusal that gives no text returns null without a log line from here.
    if (added == nullptr && !error.empty())
        LogErrorObjectF(go.GetInstanceID(), "%s", error.c_str());
    return added;
}

// Gives for instance "Hero (PlayerControl)" for a script component and "Hero
// (ZazavEngine.Transform)" for an engine one. The class cached on the behaviour stands in when its
// script is gone; with neither, the brackets stay empty.
CoreString GetObjectDescription(const Object* object)
{
    if (object == nullptr)
        return CoreString("null");
    CoreString type;
    if (IsMonoBehaviourObject(object))
    {
        const MonoBehaviour& behaviour = static_cast<const MonoBehaviour&>(*object);
        if (MonoScript* script = behaviour.GetScript())
            type = script->GetClassName().c_str();
        else if (ScriptingClassPtr klass = behaviour.ScriptCacheClass())
            type = ScriptingClassGetName(klass);
    }
    else
    {
        type = "ZazavEngine.";
        type += Object::GetClassName(object);
    }
    CoreString out(object->GetName());
    out += " (";
    out += type.c_str();
    out += ")";
    return out;
}
