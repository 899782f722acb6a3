/*
 * Answers queries about game objects by walking the tagged list, an object's component array, or
 * the transform links up to parents and down to children. Downward searches append to the caller's
 * array without clearing it, while single-result searches return the first match or null. The text
 * builders rest on shared helpers: a hierarchy path starts from GetTransformOfObject, and script
 * class names come through the installed ComponentScriptingHooks. Those hooks, the tag manager and
 * the game object lists can each be absent, so they are checked before use.
 */
#include "Runtime/Player/GameObjectUtility.h"

#include <cstring>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Player/ComponentScripting.h"
#include "Runtime/Strings/StringUtilities.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Calls the raise callback if there is one. If that call returns, or there was none, the message
// is logged and the caller gets -1 to pass on.
int32_t RaiseAndFail(void (*raise)(const char*), const char* message)
{
    if (raise != nullptr)
        raise(message);
    // The text goes through "%s" because it can contain a caller's tag name, whose percent signs
    // must not be read as format specifiers.
    LogErrorF("%s", message);
    return -1;
}

// Depth first, parent before children: an object's own matches come first in component order, then
// each child's subtree in child order.
void CollectInHierarchy(const GameObject& go, bool includeInactive, const TypeRecord* type,
                        dynamic_array<Zazav::Component*>& out)
{
    // The activity test covers only this object's components. The walk still descends from an
    // inactive object, and each child is tested by itself.
    if (includeInactive || go.IsActive())
        for (int i = 0; i < go.GetComponentCount(); ++i)
            if (Zazav::Component* c = go.GetComponentAtIndex(i); c != nullptr && c->Is(type))
                out.push_back(c);
    if (Transform* t = go.GetTransform())
        for (int i = 0; i < t->GetChildCount(); ++i)
            if (GameObject* child = t->GetChild(i)->GetGameObjectPtr())
                CollectInHierarchy(*child, includeInactive, type, out);
}

// The answer points either into storage or at what the className hook returned, so storage must
// outlive the use of the pointer. With namespace "Game" and class "Door" the result is
// "Game.Door"; without a namespace it is "Door". A null class or missing hook gives an empty
// string.
const char* ScriptingName(ScriptingClass* klass, bool withNamespace, std::string& storage)
{
    const ComponentScriptingHooks* h = GetComponentScriptingHooks();
    if (klass == nullptr || h == nullptr || h->className == nullptr)
        return "";
    const char* ns = h->classNamespace != nullptr ? h->classNamespace(klass) : "";
    if (withNamespace && ns != nullptr && ns[0] != 0)
    {
        storage = std::string(ns) + "." + h->className(klass);
        return storage.c_str();
    }
    return h->className(klass);
}
} // namespace

// Takes a snapshot of instance ids, not pointers, because a receiver may destroy or create objects
// while the message is going round. Each id is looked up again just before sending, so an object
// that has gone since is skipped, and one created meanwhile is not visited.
void BroadcastMessageToActiveGameObjects(const MessageRecord& message, MessageData& data)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<GameObject>(), ids, false);
    for (int32_t id : ids)
    {
        Object* o = instance_id_map_detail::FindLive(id);
        // The lookup yields a plain Object, so the type is confirmed before the downcast.
        if (o == nullptr || !o->Is<GameObject>())
            continue;
        GameObject* go = static_cast<GameObject*>(o);
        if (go->IsActive())
            go->SendMessageAny(message, data);
    }
}

// The list is circular with lists->tagged as its head, which has no game object of its own; coming
// back to the head ends the search. Objects that are not on the tagged list are not found.
GameObject* FindGameObjectWithTagNumber(int tag)
{
    GameObjectLists* lists = GetGameObjectLists();
    if (lists == nullptr)
        return nullptr;
    for (GameObjectListNode* n = lists->tagged.next; n != &lists->tagged; n = n->next)
        if (n->owner != nullptr && n->owner->GetTag() == tag)
            return n->owner;
    return nullptr;
}

Zazav::Component* FindMainCamera()
{
    GameObjectLists* lists = GetGameObjectLists();
    const TypeRecord* camera = TypeRegistry::FindTypeByName("Camera");
    if (lists == nullptr || camera == nullptr)
        return nullptr;
    // Collected first: enabling queries must not see a list being changed.
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    for (GameObjectListNode* n = lists->tagged.next; n != &lists->tagged; n = n->next)
        if (n->owner != nullptr && n->owner->GetTag() == kMainCameraTag)
            tagged.push_back(n->owner);
    // One Camera is asked for per game object. If it is disabled, the search moves on to the next
    // tagged object.
    for (GameObject* go : tagged)
        if (Zazav::Component* c = go->QueryComponentByType(camera); c != nullptr && c->GetEnabled())
            return c;
    return nullptr;
}

int32_t TagNumberFromName(const char* name)
{
    const ComponentScriptingHooks* h = GetComponentScriptingHooks();
    if (name == nullptr)
        return RaiseAndFail(h != nullptr ? h->raiseNullReference : nullptr, "Tag: tag name is null.");
    const TagManager* tags = GetTagManagerIfExists();
    // A missing tag manager and an unknown name both give -1, so both end in the "not defined"
    // error.
    int32_t tag = tags != nullptr ? tags->TagNameToID(name) : -1;
    if (tag == -1)
    {
        std::string message = FormatString("Tag: %s is not defined.", name);
        return RaiseAndFail(h != nullptr ? h->raiseZazavException : nullptr, message.c_str());
    }
    return tag;
}

// For other types the persistent id decides and script is ignored. Script components share the
// MonoBehaviour id, so for them the class described by the script asset is compared instead;
// without a usable script class the answer is null.
Zazav::Component* FindComponentOfTypeOrClass(const GameObject& go, int32_t persistentId, Object* script)
{
    if (persistentId != kMonoBehaviourPersistentId)
        return FindComponentByPersistentID(&go, persistentId);
    ScriptAssetInfo info;
    if (script == nullptr || !DescribeScript(script, info) || info.scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Zazav::Component* c = go.GetComponentAtIndex(i);
        if (c == nullptr || !IsScriptComponent(c))
            continue;
        ScriptingClass* klass = GetComponentScriptingClass(c);
        // The test follows inheritance, so asking for a base script class also finds a component
        // whose class derives from it.
        if (klass != nullptr && ScriptingClassIsSubclassOf(klass, info.scriptClass))
            return c;
    }
    return nullptr;
}

void CollectComponentsInHierarchy(const GameObject& go, bool includeInactive, const TypeRecord* type,
                                  dynamic_array<Zazav::Component*>& out)
{
    // Checked once here so that the recursive helper can rely on a real type; a null type adds
    // nothing.
    if (type != nullptr)
        CollectInHierarchy(go, includeInactive, type, out);
}

// Same visiting order as CollectInHierarchy, but matches by persistent id, derived types included,
// and has no activity filter: components of inactive objects are collected too.
void CollectComponentsByPersistentID(const GameObject& go, int32_t persistentId,
                                     dynamic_array<Zazav::Component*>& out)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (Zazav::Component* c = go.GetComponentAtIndex(i);
            c != nullptr && IsDerivedFromPersistentID(c->GetTypeRecord()->persistentId, persistentId))
            out.push_back(c);
    if (Transform* t = go.GetTransform())
        for (int i = 0; i < t->GetChildCount(); ++i)
            if (GameObject* child = t->GetChild(i)->GetGameObjectPtr())
                CollectComponentsByPersistentID(*child, persistentId, out);
}

// The walk begins at the object's own transform, so its own components are tried before those of
// the nearest parent. An object without a transform yields null.
Zazav::Component* FindComponentInParents(const GameObject& go, int32_t persistentId)
{
    for (Transform* t = go.GetTransform(); t != nullptr; t = t->GetParent())
        if (GameObject* owner = t->GetGameObjectPtr())
            if (Zazav::Component* c = FindComponentByPersistentID(owner, persistentId))
                return c;
    return nullptr;
}

// Accepts a component, whose owner's transform is used, or a game object. Other kinds of object,
// and a component without an owner, give null.
Transform* GetTransformOfObject(const Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->Is<Zazav::Component>())
    {
        GameObject* go = static_cast<const Zazav::Component*>(object)->GetGameObjectPtr();
        return go != nullptr ? go->GetTransform() : nullptr;
    }
    if (object->Is<GameObject>())
        return static_cast<const GameObject*>(object)->GetTransform();
    return nullptr;
}

// A native component named "Main" of class Camera becomes "Main (ZazavEngine.Camera)", while a
// script component shows its script class, as in "Main (Game.Door)".
CoreString DescribeObject(const Object* object)
{
    if (object == nullptr)
        return CoreString("null");
    std::string classText;
    if (object->Is<Zazav::Component>() && IsScriptComponent(static_cast<const Zazav::Component*>(object)))
    {
        const Zazav::Component* c = static_cast<const Zazav::Component*>(object);
        const ComponentScriptingHooks* h = GetComponentScriptingHooks();
        ScriptAssetInfo info;
        Object* script = h != nullptr && h->scriptOfComponent != nullptr ? h->scriptOfComponent(c) : nullptr;
        std::string storage;
        // The script asset's full class name is preferred. The component's own class is the
        // fallback, and if that has no name either, the parentheses stay empty.
        if (script != nullptr && DescribeScript(script, info) && info.fullClassName[0] != 0)
            classText = info.fullClassName;
        else
            classText = ScriptingName(GetComponentScriptingClass(c), true, storage);
    }
    else
        classText = FormatString("ZazavEngine.%s", object->GetTypeRecord()->className);
    std::string text = FormatString("%s (%s)", object->GetName(), classText.c_str());
    return CoreString(text.c_str(), text.size());
}

// Builds the path from the leaf upwards by putting each parent's name in front: "Object", then
// "Child/Object", then "Root/Child/Object". An object with no transform leaves it empty.
CoreString GetHierarchyPath(const Object* object)
{
    TempString path;
    for (Transform* t = GetTransformOfObject(object); t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        const char* name = owner != nullptr ? owner->GetName() : "";
        TempString next(name);
        if (path.size() != 0)
        {
            next.append("/", 1);
            next.append(path.c_str(), path.size());
        }
        path = next;
    }
    return CoreString(path.c_str(), path.size());
}

CoreString DescribeHierarchyPath(const Object* object)
{
    CoreString path = GetHierarchyPath(object);
    // An empty path is returned as it is, so callers can still test for emptiness instead of
    // getting a pair of empty quotes.
    if (path.size() == 0)
        return path;
    CoreString text("Scene hierarchy path \"");
    text.append(path.c_str(), path.size());
    text.append("\"", 1);
    return text;
}

// Compares without regard to case and accepts a match only at a folder boundary. The prefix
// "Assets/Art" matches "assets/art" and "Assets/Art/a.png" but not "Assets/Artwork", where the
// character at index 10 is 'w'. An empty prefix matches everything.
bool PathStartsWithFolder(const char* text, const char* prefix)
{
    size_t prefixLength = std::strlen(prefix);
    if (prefixLength == 0)
        return true;
    size_t textLength = std::strlen(text);
    if (textLength < prefixLength || StrNICmp(text, prefix, prefixLength) != 0)
        return false;
    // The earlier length test keeps text[prefixLength] within the string. A prefix that ends in a
    // slash is already at a boundary, so the next character does not matter.
    return textLength == prefixLength || text[prefixLength] == '/' || prefix[prefixLength - 1] == '/';
}

// Returns a new string and leaves the input alone; a null text counts as empty. Reserving the full
// length first avoids growing the buffer between the two appends.
CoreString StringAppendCString(const CoreString& string, const char* text)
{
    size_t extra = text != nullptr ? std::strlen(text) : 0;
    CoreString out;
    out.reserve(string.size() + extra);
    out.append(string.c_str(), string.size());
    if (extra != 0)
        out.append(text, extra);
    return out;
}
