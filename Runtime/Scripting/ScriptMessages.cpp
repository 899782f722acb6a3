/*
 * Carries out what scripts ask of objects: delayed and immediate destruction, unloading an asset,
 * and calling a named method on the script components of game objects. The broadcast, upward and
 * text sends all end in SendMessageToGameObject, which finds the method through the script method
 * cache and calls it per component. Callbacks run in the middle of these functions and may destroy
 * the objects being worked on, so targets are kept as instance ids and looked up again after a
 * callback. A callback-state word, changed by scope objects, tells the send when to warn.
 */
#include "Runtime/Scripting/ScriptMessages.h"

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoBehaviourMessaging.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// One word for the process, without a lock; ScriptCallbackStateScope is what changes it, and the
// send below tests it.
uint32_t g_CallbackState = 0;

// clang-format off
const char kDestroyInEditMode[] = "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want to destroy something in edit mode. Since this will destroy objects permanently.";
const char kUnloadSceneObject[] = "UnloadAsset may only be used on individual assets and can not be used on GameObject's / Components or AssetBundles";
// clang-format on

// Out of memory only: the persistent manager keeps the object's file
// location, so the next reference loads it again.
void UnloadObjectFromMemory(Object* object)
{
    DestroyObjectUnderLock(object);
}

// The delayed destroy of the object model.
void DestroyObjectDelayed(Object* object, float delay)
{
    DestroyObjectAfterDelay(object, delay);
}

// Every Behaviour among the components, the count read again after each
// disable (a callback may change the list).
void DisableBehaviours(GameObject& go)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Zazav::Component* c = go.GetComponentAtIndex(i);
        if (c != nullptr && c->Is(TypeOf<Behaviour>()))
            static_cast<Behaviour*>(c)->SetEnabled(false);
    }
}
} // namespace

uint32_t GetScriptCallbackState()
{
    return g_CallbackState;
}

// Saves the whole word, not just the added bits, so a nested scope that sets a bit its outer scope
// already set leaves it set on exit. Scopes must therefore end in the reverse order of their
// creation.
ScriptCallbackStateScope::ScriptCallbackStateScope(uint32_t bits) : m_Saved(g_CallbackState)
{
    g_CallbackState |= bits;
}

ScriptCallbackStateScope::~ScriptCallbackStateScope()
{
    g_CallbackState = m_Saved;
}

// With no delay, behaviours are disabled at once, so their disable callbacks run inside this call,
// while the destroy itself still goes through the delayed path. With a positive delay, say 2
// seconds, nothing is disabled here. An id that resolves to no object is ignored without a log.
void DestroyObjectFromScripting(int32_t instanceID, float delay)
{
    if (!GetPlayModeFlag())
    {
        LogFormatted(kLogError, 0, "%s", kDestroyInEditMode);
        return;
    }
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        if (object->Is(TypeOf<Behaviour>()))
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->Is(TypeOf<GameObject>()))
        {
            auto& go = static_cast<GameObject&>(*object);
            DisableBehaviours(go);
            // Direct children only; theirs stay enabled until the destroy.
            if (Transform* t = go.GetTransform())
                for (int i = 0; i < t->GetChildCount(); ++i)
                    if (GameObject* child = t->GetChild(i)->GetGameObjectPtr())
                        DisableBehaviours(*child);
        }
        // The callbacks may have destroyed it already.
        object = instance_id_map_detail::FindLive(instanceID);
        if (object == nullptr)
            return;
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyObjectFromScriptingImmediate(Object* object, bool)
{
    DestroyObjectChecked(object, false);
}

void UnloadAssetFromScripting(Object* object)
{
    if (object == nullptr)
        return;
    if (!object->IsPersistent())
    {
        LogFormatted(kLogError, object->GetInstanceID(), "%s", "UnloadAsset can only be used on assets;");
        return;
    }
    // Looked up by name and may be null when no such type is registered; the test below then skips
    // it.
    const TypeRecord* bundle = TypeRegistry::FindTypeByName("AssetBundle");
    bool component = object->Is(TypeOf<Zazav::Component>());
    if (object->Is(TypeOf<MonoBehaviour>()))
    {
        // MonoBehaviour derives from Component, so the test above is true for script assets too.
        // The script type decides instead: a ScriptableObject-derived instance turns component
        // back to false and can be unloaded, while a script of another kind stays refused.
        int32_t kind = static_cast<MonoBehaviour*>(object)->GetScriptType();
        component = kind != kScriptTypeScriptableObjectDerived && kind != kScriptTypeOtherUsable;
    }
    if (object->Is(TypeOf<GameObject>()) || (bundle != nullptr && object->Is(bundle)) || component)
    {
        LogFormatted(kLogError, object->GetInstanceID(), "%s", kUnloadSceneObject);
        return;
    }
    UnloadObjectFromMemory(object);
}

// An inactive object receives nothing and answers false. Components without a managed instance or
// without the method are passed over, and the remaining ones still get the message. The index loop
// reads the count afresh each round because a receiver may add or remove components.
bool SendMessageToGameObject(GameObject& go, const char* methodName, ScriptingObjectPtr argument)
{
    if (!go.IsActive())
        return false;
    // Only a warning: the message is still delivered.
    if ((g_CallbackState & kScriptCallbackInAwake) != 0)
        LogFormatted(kLogWarning, go.GetInstanceID(), "%s",
                     "SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.");
    const int32_t id = go.GetInstanceID();
    const char* name = methodName != nullptr ? methodName : "";
    bool found = false;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Zazav::Component* c = go.GetComponentAtIndex(i);
        if (c == nullptr || !c->Is(TypeOf<MonoBehaviour>()))
            continue;
        auto* behaviour = static_cast<MonoBehaviour*>(c);
        if (behaviour->GetInstance() == nullptr)
            continue;
        ScriptingMethodRef method = GetScriptMethodCached(behaviour->ScriptCacheClass(), name);
        if (method.method == nullptr)
            continue;
        CallMessageMethod(*behaviour, method, argument);
        found = true;
        // Once the receiver has run, go may be a dangling reference. Only its address is compared
        // with what the id now finds, and on a mismatch the loop leaves without touching it.
        if (instance_id_map_detail::FindLive(id) != &go)
            return true;
    }
    return found;
}

// Depth first, parent before children: for a root with children A and B, where A has a child C,
// the order is root, A, C, B. An inactive object gets no message itself, but its children are
// still visited. If a receiver destroys the object, its descendants are not visited.
bool BroadcastMessageToGameObject(GameObject& go, const char* methodName, ScriptingObjectPtr argument)
{
    const int32_t id = go.GetInstanceID();
    bool found = SendMessageToGameObject(go, methodName, argument);
    if (instance_id_map_detail::FindLive(id) != &go)
        return found;
    // The ids are collected after the object's own receivers ran, so children they added are
    // included; later changes to the child list do not disturb the loop.
    dynamic_array<int32_t> children(kMemTempAlloc);
    if (Transform* t = go.GetTransform())
        for (int i = 0; i < t->GetChildCount(); ++i)
            if (GameObject* child = t->GetChild(i)->GetGameObjectPtr())
                children.push_back(child->GetInstanceID());
    for (int32_t childID : children)
    {
        Object* live = instance_id_map_detail::FindLive(childID);
        if (live != nullptr && live->Is(TypeOf<GameObject>()))
            found |= BroadcastMessageToGameObject(static_cast<GameObject&>(*live), methodName, argument);
    }
    return found;
}

// Starts with the object itself and goes up to the root. The chain is fixed before the first send,
// so reparenting by a receiver does not alter it, and a destroyed ancestor is skipped while those
// above it still get the message.
bool SendMessageUpwardsToGameObject(GameObject& go, const char* methodName, ScriptingObjectPtr argument)
{
    // Ancestors by id: a receiver may destroy any of them.
    dynamic_array<int32_t> chain(kMemTempAlloc);
    chain.push_back(go.GetInstanceID());
    if (Transform* t = go.GetTransform())
        for (Transform* p = t->GetParent(); p != nullptr; p = p->GetParent())
            if (GameObject* owner = p->GetGameObjectPtr())
                chain.push_back(owner->GetInstanceID());
    bool found = false;
    for (int32_t id : chain)
    {
        Object* live = instance_id_map_detail::FindLive(id);
        if (live != nullptr && live->Is(TypeOf<GameObject>()))
            found |= SendMessageToGameObject(static_cast<GameObject&>(*live), methodName, argument);
    }
    return found;
}

bool SendScriptMessage(GameObject& gameObject, const char* methodName, const char* text)
{
    ScriptingStringPtr argument = ScriptingStringNew(text != nullptr ? text : "");
    return SendMessageToGameObject(gameObject, methodName, reinterpret_cast<ScriptingObjectPtr>(argument));
}
