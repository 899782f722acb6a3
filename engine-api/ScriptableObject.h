#pragma once

// ZazavEngine.ScriptableObject: an engine object without a game object. Its
// managed constructor links a native object to the new wrapper.

#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
class ScriptableObject;

#define ZZ_SCRIPTABLE_OBJECT_INTERNAL_CALLS(ICALL)                                                                     \
    ICALL(s_Internal_CreateScriptableObject,                                                                           \
          "ZazavEngine.ScriptableObject::Internal_CreateScriptableObject(ZazavEngine.ScriptableObject)",               \
          void(ScriptableObject*))                                                                                     \
    ICALL(s_CreateInstance, "ZazavEngine.ScriptableObject::CreateInstance(System.String)",                             \
          ScriptableObject*(script::String*))                                                                          \
    ICALL(s_CreateInstanceFromType, "ZazavEngine.ScriptableObject::CreateInstanceFromType(System.Type)",               \
          ScriptableObject*(script::Object*))

class ScriptableObject : public Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_SCRIPTABLE_OBJECT_INTERNAL_CALLS)

    // The managed constructor (the base one does nothing).
    void Construct() { s_Internal_CreateScriptableObject(this); }

    static ScriptableObject* CreateInstance(script::String* className) { return s_CreateInstance(className); }
    // type: a System.Type object.
    static ScriptableObject* CreateInstance(script::Object* type) { return s_CreateInstanceFromType(type); }
    // InvalidCastException when the engine made an object of another class.
    template <class T> static T* CreateInstance()
    {
        script::Class* klass = script::ClassOf<T>();
        return static_cast<T*>(script::ObjectCastChecked(CreateInstance(script::ClassGetSystemType(klass)), klass));
    }
};

void RegisterScriptableObject(script::ImageBuilder& image);
} // namespace ZazavEngine
