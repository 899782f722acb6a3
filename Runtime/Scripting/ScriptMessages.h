#pragma once

// What scripts ask of objects by name: destroy (now or later), unload an
// asset, and send a message to the script components of a game object, its
// descendants or its ancestors. Refusals are logged, never raised. Main
// thread.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;
class Object;

void DestroyObjectFromScripting(int32_t instanceID, float delay);
void DestroyObjectFromScriptingImmediate(Object* object, bool allowDestroyingAssets);
void UnloadAssetFromScripting(Object* object);

// True when at least one receiver had the method. A receiver that destroys
// the game object ends the send.
bool SendMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool BroadcastMessageToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
bool SendMessageUpwardsToGameObject(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);

// The native plug-in queue's delivery: the text as a managed string.
bool SendScriptMessage(GameObject& gameObject, const char* methodName, const char* text);

// Bit 4 is set while the engine runs Awake, CheckConsistency or OnValidate
// callbacks; sending a message then is warned about.
enum : uint32_t
{
    kScriptCallbackInAwake = 4,
};
uint32_t GetScriptCallbackState();
class ScriptCallbackStateScope
{
public:
    explicit ScriptCallbackStateScope(uint32_t bits);
    ~ScriptCallbackStateScope();
    ScriptCallbackStateScope(const ScriptCallbackStateScope&) = delete;
    ScriptCallbackStateScope& operator=(const ScriptCallbackStateScope&) = delete;

private:
    uint32_t m_Saved;
};
