// Native side of ZazavEngine.Component and ZazavEngine.GameObject: the
// transform, component queries by type and by type name, tags, layers,
// activation, creating, finding and adding to game objects, and the script
// messages. The queries themselves are ScriptObjectQueries; each binding
// fixes the flags it asks them with.
//
// A component without a game object raises like a destroyed one wherever a
// binding needs the game object (the transform getter has its own text).

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/PrimitiveCreation.h"
#include "Runtime/Scenes/GameObjectFind.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptMessages.h"
#include "Runtime/Scripting/ScriptObjectQueries.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Managed calls arrive through the rows at the end, and a binding first turns the wrapper into a
// native object, then calls the engine and wraps any object it returns. Most bindings get their
// object through this function or GameObjectOfComponent; the fast paths read the cached pointer
// instead, because they must clear a result slot before raising. Query gathers the flags for
// searches by managed type, while tag bindings share one name lookup. No state is kept here
// between calls, but the resolved component types handed to managed code depend on a stamp that
// must be read before the lookup.
GameObject& SelfGameObject(ScriptingObjectPtr self)
{
    return *ManagedObjectToNative<GameObject>(self);
}

// Gives a reference, so callers need no null test of their own. It relies on the raise not
// returning, because the pointer is dereferenced right after it.
GameObject& GameObjectOfComponent(ScriptingObjectPtr self)
{
    Zazav::Component* component = ManagedObjectToNative<Zazav::Component>(self);
    GameObject* go = component->GetGameObjectPtr();
    // The component itself exists at this point; it is its link to a game object that is null.
    if (go == nullptr)
        RaiseNullExceptionObject(self);
    return *go;
}

// The first entry of the component list is always the transform.
ScriptingObjectPtr TransformWrapperOf(const GameObject& go)
{
    // A game object with an empty component list gives null instead of reading index 0.
    return go.GetComponentCount() > 0 ? ScriptingWrapperOf(go.GetComponentAtIndex(0)) : nullptr;
}

// The tag id of a name, raising for a null or unknown one.
uint16_t TagIDFromManagedName(const ManagedStringArg& tag)
{
    // Null has to be caught before the conversion, because ToUTF8 turns it into an empty name and
    // the two could no longer be told apart.
    if (tag.IsNull())
        RaiseNullReferenceException("Tag: tag name is null.");
    CoreString name = tag.ToUTF8();
    int32_t id = GetTagManager().TagNameToID(name.c_str());
    // The test is made on the signed 32-bit value. After the narrowing below, -1 would be 65535
    // and look like an ordinary tag id.
    if (id == -1)
        RaiseZazavException("Tag: %s is not defined.", name.c_str());
    return uint16_t(id);
}

// The fast path's result slot ends where the managed caller points.
ScriptingObjectPtr* ResultSlot(void* oneFurtherThanResultValue)
{
    // The subtraction is in units of one pointer: with 8-byte pointers, an end address of 0x1008
    // gives the slot at 0x1000.
    return static_cast<ScriptingObjectPtr*>(oneFurtherThanResultValue) - 1;
}

// Takes a pointer, not a reference, so that a missing game object can be handled here, after the
// slot is known. The result goes both into the slot and back as the return value.
ScriptingObjectPtr FastPath(GameObject* go, ScriptingObjectPtr self, ScriptingObjectPtr type, void* end)
{
    ScriptingObjectPtr* slot = ResultSlot(end);
    // The slot is set to null before the raise, since nothing after the raise runs and the slot
    // would otherwise keep its earlier content.
    if (go == nullptr)
    {
        *slot = nullptr;
        RaiseNullExceptionObject(self);
    }
    ScriptingObjectPtr result = GetComponentFastPath(*go, type);
    *slot = result;
    return result;
}

// The same once the caller has the engine type (see ResolveComponentType).
ScriptingObjectPtr FastPathByEngineType(GameObject* go, ScriptingObjectPtr self, const void* type, void* end)
{
    ScriptingObjectPtr* slot = ResultSlot(end);
    if (go == nullptr)
    {
        *slot = nullptr;
        RaiseNullExceptionObject(self);
    }
    // The type arrives as an untyped pointer from managed code and must really be a TypeRecord. It
    // is not tested for null here: a null engine type marks a type that belongs to the managed
    // search instead.
    ScriptingObjectPtr result = ScriptingWrapperOf(go->QueryComponentByType(static_cast<const TypeRecord*>(type)));
    *slot = result;
    return result;
}

// Returns the string by value. Callers take c_str() of the temporary inside the call expression,
// which keeps it alive until that call has finished; storing the pointer first would leave it
// dangling.
CoreString MessageName(const ManagedStringArg& name)
{
    return name.ToUTF8(); // null gives the empty name
}

// The flags are positional and mostly bool, so a swapped pair compiles unnoticed.
// GameObject_GetComponent, for instance, passes false, true, true, kQueryChildren, true: this
// object alone, one result, inactive included, typed. The list stays null unless the caller
// supplies one to be filled.
ScriptingObjectPtr Query(GameObject& go, ScriptingObjectPtr type, bool recursive, bool single, bool includeInactive,
                         int direction, bool typed, ScriptingObjectPtr list = nullptr)
{
    ComponentQuery q;
    q.gameObject = &go;
    q.typeObject = type;
    q.resultList = list;
    q.recursive = recursive;
    q.singleResult = single;
    q.includeInactive = includeInactive;
    q.direction = direction;
    q.typedArray = typed;
    return GetComponentsOfManagedType(q);
}

// ---------------------------------------------------------------------------
// Component

ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    Zazav::Component* component = ManagedObjectToNative<Zazav::Component>(self);
    GameObject* go = component->GetGameObjectPtr();
    // The test is made here and not through GameObjectOfComponent because the error text differs.
    if (go == nullptr)
        RaiseZazavException("The component is not attached to any game object!");
    return TransformWrapperOf(*go);
}

// A component without a game object does not raise here; the null pointer goes straight to
// ScriptingWrapperOf.
ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(ManagedObjectToNative<Zazav::Component>(self)->GetGameObjectPtr());
}

ScriptingObjectPtr Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* end)
{
    // The cached pointer is read directly and may be null. FastPath then gets a null game object
    // and clears the slot before raising, an order that a conversion raising on its own would
    // bypass. Casting through Object lets the compiler apply the correct step down to Component.
    auto* component = static_cast<Zazav::Component*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(self)));
    return FastPath(component != nullptr ? component->GetGameObjectPtr() : nullptr, self, type, end);
}

ScriptingObjectPtr Component_GetComponentFastPathByEngineType(ScriptingObjectPtr self, const void* type, void* end)
{
    // Same null handling as in Component_GetComponentFastPath: a missing native object and a
    // missing game object both end in the raise inside FastPathByEngineType.
    auto* component = static_cast<Zazav::Component*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(self)));
    return FastPathByEngineType(component != nullptr ? component->GetGameObjectPtr() : nullptr, self, type, end);
}

// What GetComponent<T> keeps of T: the engine type the fast path would query
// by (null: it takes the managed search), the tables' stamp read before the
// lookup, and the stamp's address; valid while the stamp still reads so.
struct ResolvedComponentType
{
    // Managed code supplies the memory for this struct, so field order and sizes must match its
    // own declaration. With 8-byte pointers the fields lie at offsets 0, 8 and 16.
    const void* engineType;
    uint64_t stamp;
    const void* stampWord;
};

// Writes all three fields through out, which must point to memory large enough for a
// ResolvedComponentType. No instance is needed, as the answer depends on the type alone.
void Component_Internal_ResolveComponentType(ScriptingObjectPtr type, void* out)
{
    const std::atomic<uint64_t>& word = ScriptingManager::ClassTypeStampWord();
    auto* resolved = static_cast<ResolvedComponentType*>(out);
    // The stamp is read before the lookup on purpose. If it changes from 7 to 8 during the lookup,
    // the result is kept with 7, no longer matches the word and counts as out of date. Reading it
    // afterwards could pair an old engine type with 8 and make it look current. The acquire order
    // keeps the lookup from moving ahead of this read.
    resolved->stamp = word.load(std::memory_order_acquire);
    resolved->engineType = ComponentEngineTypeOfSystemType(type);
    // Managed code gets the address of the live word, so it can compare stamps without calling in
    // again. The word must therefore outlive every kept result.
    resolved->stampWord = &word;
}

ScriptingObjectPtr Component_GetComponent(ScriptingObjectPtr self, ScriptingStringPtr type)
{
    ManagedStringArg name(type);
    GameObject& go = GameObjectOfComponent(self);
    // A null type name is searched for as the empty name, since no null test comes before the
    // conversion.
    return GetComponentByName(go, name.ToUTF8().c_str());
}

void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr searchType,
                                            ScriptingObjectPtr resultList)
{
    // The list is checked first, so a null list is reported even when the component has no game
    // object.
    RequireNotNull(resultList);
    GameObject& go = GameObjectOfComponent(self);
    // Collects every match on this object alone, inactive included. The matches go into
    // resultList, which is why the return value is dropped.
    Query(go, searchType, false, false, true, kQueryChildren, false, resultList);
}

ScriptingBool Component_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    // The tag is resolved before the object, so a null or undefined tag raises first, whatever
    // state the component is in. Comparing ids afterwards avoids comparing strings.
    uint16_t id = TagIDFromManagedName(ManagedStringArg(tag));
    return ScriptingBoolFromNative(GameObjectOfComponent(self).GetTag() == id);
}

// The options argument is accepted to match the managed signature but is unnamed, so its value
// changes nothing here. The same holds for the other message bindings.
void Component_SendMessageUpwards(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                  int32_t /*options*/)
{
    ManagedStringArg name(methodName);
    GameObject& go = GameObjectOfComponent(self);
    SendMessageUpwardsToGameObject(go, MessageName(name).c_str(), value);
}

void Component_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                           int32_t /*options*/)
{
    ManagedStringArg name(methodName);
    GameObject& go = GameObjectOfComponent(self);
    SendMessageToGameObject(go, MessageName(name).c_str(), value);
}

// Differs from the other two component messages just in the function it ends in; name handling and
// the raise for a detached component are the same.
void Component_BroadcastMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                                int32_t /*options*/)
{
    ManagedStringArg name(methodName);
    GameObject& go = GameObjectOfComponent(self);
    BroadcastMessageToGameObject(go, MessageName(name).c_str(), value);
}

// ---------------------------------------------------------------------------
// GameObject

ScriptingObjectPtr GameObject_CreatePrimitive(int32_t type)
{
    return ScriptingWrapperOf(CreatePrimitive(type));
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Unlike the fast paths, this returns the component directly and writes no slot.
    return Query(SelfGameObject(self), type, false, true, true, kQueryChildren, true);
}

ScriptingObjectPtr GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* end)
{
    // The wrapper stands for the game object itself, so its cached pointer can go to FastPath
    // without a step through a component. Null is handled there.
    return FastPath(static_cast<GameObject*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(self))), self, type, end);
}

ScriptingObjectPtr GameObject_GetComponentFastPathByEngineType(ScriptingObjectPtr self, const void* type, void* end)
{
    return FastPathByEngineType(static_cast<GameObject*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(self))), self,
                                type, end);
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                     ScriptingBool includeInactive)
{
    // Recursive and single together: the search may go down the hierarchy but yields one
    // component. The caller decides whether inactive objects count.
    return Query(SelfGameObject(self), type, true, true, ScriptingBoolToNative(includeInactive), kQueryChildren, true);
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Inactive objects are left out here with no way for the caller to ask for them, unlike in
    // GameObject_GetComponentInChildren.
    return Query(SelfGameObject(self), type, true, true, false, kQueryParents, true);
}

// The general form: the caller chooses every flag except single, which stays false so that all
// matches are gathered. A true reverse selects the parent direction, and the typed flag decides
// whether the array uses the searched type.
ScriptingObjectPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type,
                                                    ScriptingBool useSearchTypeAsArrayReturnType,
                                                    ScriptingBool recursive, ScriptingBool includeInactive,
                                                    ScriptingBool reverse, ScriptingObjectPtr resultList)
{
    return Query(SelfGameObject(self), type, ScriptingBoolToNative(recursive), false,
                 ScriptingBoolToNative(includeInactive), reverse ? kQueryParents : kQueryChildren,
                 ScriptingBoolToNative(useSearchTypeAsArrayReturnType), resultList);
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    return TransformWrapperOf(SelfGameObject(self));
}

int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    return int32_t(SelfGameObject(self).GetLayer());
}

void GameObject_set_layer(ScriptingObjectPtr self, int32_t layer)
{
    // The cast wraps negative values, so -1 reaches SetLayer as 4294967295. No range test is made
    // in this binding.
    SelfGameObject(self).SetLayer(uint32_t(layer));
}

void GameObject_SetActive(ScriptingObjectPtr self, ScriptingBool value)
{
    GameObject& go = SelfGameObject(self);
    if (ScriptingBoolToNative(value))
        go.Activate();
    else
        go.Deactivate();
}

ScriptingBool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SelfGameObject(self).IsSelfActive());
}

// Asks IsActive, whereas get_activeSelf asks IsSelfActive; the two can differ, so they must not be
// exchanged.
ScriptingBool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SelfGameObject(self).IsActive());
}

ScriptingBool GameObject_get_isStatic(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(SelfGameObject(self).GetIsStatic());
}

void GameObject_set_isStatic(ScriptingObjectPtr self, ScriptingBool value)
{
    SelfGameObject(self).SetIsStatic(ScriptingBoolToNative(value));
}

ScriptingStringPtr GameObject_get_tag(ScriptingObjectPtr self)
{
    const TagManager& tags = GetTagManager();
    GameObject& go = SelfGameObject(self);
    const CoreString& name = tags.TagIDToName(go.GetTag());
    // An empty name means that the stored id has no tag defined for it, and this getter raises,
    // while the setter below merely logs its errors.
    if (name.empty())
        RaiseZazavException("GameObject has undefined tag!");
    return ScriptingStringFromEngine(name);
}

// Bad names are logged and leave the tag as it was, so managed code carries on. That is why
// TagIDFromManagedName, which raises, is not used here.
void GameObject_set_tag(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    ManagedStringArg tag(value);
    // The instance ID comes from the wrapper, so the log can name the object before the native one
    // is looked up.
    const int32_t instanceID = GetInstanceIDFromScriptingWrapper(self);
    if (tag.IsNull())
    {
        LogErrorObjectF(instanceID, "Tag: tag name is null.");
        return;
    }
    CoreString name = tag.ToUTF8();
    int32_t id = GetTagManager().TagNameToID(name.c_str());
    if (id == -1)
    {
        LogErrorObjectF(instanceID, "Tag: %s is not defined.", name.c_str());
        return;
    }
    // The object is resolved last: with a bad tag name, the log entry and return come first and
    // this conversion is never reached.
    SelfGameObject(self).SetTag(uint16_t(id));
}

ScriptingBool GameObject_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    uint16_t id = TagIDFromManagedName(ManagedStringArg(tag));
    return ScriptingBoolFromNative(SelfGameObject(self).GetTag() == id);
}

ScriptingObjectPtr GameObject_FindGameObjectWithTag(ScriptingStringPtr tag)
{
    uint16_t id = TagIDFromManagedName(ManagedStringArg(tag));
    // An undefined tag has already raised above, so the search runs with a defined id.
    return ScriptingWrapperOf(FindGameObjectWithTagNumber(id));
}

void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value,
                            int32_t /*options*/)
{
    ManagedStringArg name(methodName);
    GameObject& go = SelfGameObject(self);
    SendMessageToGameObject(go, MessageName(name).c_str(), value);
}

ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    GameObject& go = SelfGameObject(self);
    return ScriptingWrapperOf(AddComponentOfManagedType(go, type));
}

// The managed object already exists and is joined to a newly created native one, so nothing is
// returned.
void GameObject_Internal_CreateGameObject(ScriptingObjectPtr managed, ScriptingStringPtr value)
{
    ManagedStringArg name(value);
    const CoreString text = name.ToUTF8();
    // A null name is passed on as nullptr, because text is empty for null and for an empty string
    // alike. Asking for a Transform at creation gives the component list the first entry that
    // TransformWrapperOf reads.
    GameObject* go = CreateGameObject(name.IsNull() ? nullptr : text.c_str(), "Transform", nullptr);
    if (go != nullptr && managed != nullptr)
        AttachScriptingWrapper(managed, go);
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr value)
{
    ManagedStringArg name(value);
    // A null argument becomes an empty path and does not raise.
    GameObject* go = FindGameObjectByPath(name.ToUTF8().c_str());
    return ScriptingWrapperOf(go);
}
} // namespace

// The managed names select the functions, so a renamed managed method needs its string changed
// here too. Parameter lists must match the managed declarations in order and width, including the
// void pointers of the fast paths.
#define ZZ_GAMEOBJECT_BINDINGS(ROW)                                                                                    \
    ROW("ZazavEngine.Component::get_transform", Component_get_transform)                                               \
    ROW("ZazavEngine.Component::get_gameObject", Component_get_gameObject)                                             \
    ROW("ZazavEngine.Component::GetComponentFastPath", Component_GetComponentFastPath)                                 \
    ROW("ZazavEngine.Component::GetComponentFastPathByEngineType", Component_GetComponentFastPathByEngineType)         \
    ROW("ZazavEngine.Component::Internal_ResolveComponentType", Component_Internal_ResolveComponentType)               \
    ROW("ZazavEngine.Component::GetComponent", Component_GetComponent)                                                 \
    ROW("ZazavEngine.Component::GetComponentsForListInternal", Component_GetComponentsForListInternal)                 \
    ROW("ZazavEngine.Component::CompareTag", Component_CompareTag)                                                     \
    ROW("ZazavEngine.Component::SendMessageUpwards", Component_SendMessageUpwards)                                     \
    ROW("ZazavEngine.Component::SendMessage", Component_SendMessage)                                                   \
    ROW("ZazavEngine.Component::BroadcastMessage", Component_BroadcastMessage)                                         \
    ROW("ZazavEngine.GameObject::CreatePrimitive", GameObject_CreatePrimitive)                                         \
    ROW("ZazavEngine.GameObject::GetComponent", GameObject_GetComponent)                                               \
    ROW("ZazavEngine.GameObject::GetComponentFastPath", GameObject_GetComponentFastPath)                               \
    ROW("ZazavEngine.GameObject::GetComponentFastPathByEngineType", GameObject_GetComponentFastPathByEngineType)       \
    ROW("ZazavEngine.GameObject::GetComponentInChildren", GameObject_GetComponentInChildren)                           \
    ROW("ZazavEngine.GameObject::GetComponentInParent", GameObject_GetComponentInParent)                               \
    ROW("ZazavEngine.GameObject::GetComponentsInternal", GameObject_GetComponentsInternal)                             \
    ROW("ZazavEngine.GameObject::get_transform", GameObject_get_transform)                                             \
    ROW("ZazavEngine.GameObject::get_layer", GameObject_get_layer)                                                     \
    ROW("ZazavEngine.GameObject::set_layer", GameObject_set_layer)                                                     \
    ROW("ZazavEngine.GameObject::SetActive", GameObject_SetActive)                                                     \
    ROW("ZazavEngine.GameObject::get_activeSelf", GameObject_get_activeSelf)                                           \
    ROW("ZazavEngine.GameObject::get_activeInHierarchy", GameObject_get_activeInHierarchy)                             \
    ROW("ZazavEngine.GameObject::get_isStatic", GameObject_get_isStatic)                                               \
    ROW("ZazavEngine.GameObject::set_isStatic", GameObject_set_isStatic)                                               \
    ROW("ZazavEngine.GameObject::get_tag", GameObject_get_tag)                                                         \
    ROW("ZazavEngine.GameObject::set_tag", GameObject_set_tag)                                                         \
    ROW("ZazavEngine.GameObject::CompareTag", GameObject_CompareTag)                                                   \
    ROW("ZazavEngine.GameObject::FindGameObjectWithTag", GameObject_FindGameObjectWithTag)                             \
    ROW("ZazavEngine.GameObject::SendMessage", GameObject_SendMessage)                                                 \
    ROW("ZazavEngine.GameObject::Internal_AddComponentWithType", GameObject_Internal_AddComponentWithType)             \
    ROW("ZazavEngine.GameObject::Internal_CreateGameObject", GameObject_Internal_CreateGameObject)                     \
    ROW("ZazavEngine.GameObject::Find", GameObject_Find)

// Defines the table under the name GetGameObjectBindings from the rows above; new bindings are
// added there and this line stays as it is.
ZZ_DEFINE_BINDING_TABLE(GetGameObjectBindings, ZZ_GAMEOBJECT_BINDINGS)
