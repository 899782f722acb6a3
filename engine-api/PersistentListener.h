#pragma once

// Persistent listeners: the calls a serialized event stores with its scene
// or prefab (target, method name, mode, stored argument), resolved into
// invokable calls at the event's first invocation after a load. Every field
// also reads from its former serialized name.

#include <cstdint>

#include "engine-api/SerializedEvent.h"

namespace ZazavEngine::Events
{
enum class ListenerCallState : int32_t
{
    Off = 0,
    EditorAndRuntime = 1,
    RuntimeOnly = 2,
};

class ListenerArguments : public script::Object, public ISerializationCallbackReceiver
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    ZazavEngine::Object* m_ObjectArgument = nullptr;
    script::String* m_ObjectArgumentAssemblyTypeName = nullptr;
    int32_t m_IntArgument = 0;
    float m_FloatArgument = 0.0f;
    script::String* m_StringArgument = nullptr;
    bool m_BoolArgument = false;

    static ListenerArguments* New();
    ZazavEngine::Object* get_objectArgument() const { return m_ObjectArgument; }
    script::String* get_objectArgumentAssemblyTypeName() const { return m_ObjectArgumentAssemblyTypeName; }
    int32_t get_intArgument() const { return m_IntArgument; }
    float get_floatArgument() const { return m_FloatArgument; }
    script::String* get_stringArgument() const { return m_StringArgument; }
    bool get_boolArgument() const { return m_BoolArgument; }

    // Cuts the stored type name after the assembly's simple name.
    void StripAssemblyVersionInfo();
    void OnBeforeSerialize() override { StripAssemblyVersionInfo(); }
    void OnAfterDeserialize() override { StripAssemblyVersionInfo(); }

    // The parameter type of the object mode: the named type (completed with
    // the engine assembly when it names none), else the engine object type.
    script::Class* ResolveArgumentType() const;
};

class PersistentListener : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    ZazavEngine::Object* m_Target = nullptr;
    script::String* m_MethodName = nullptr;
    ListenerMode m_Mode = ListenerMode::EventArguments;
    ListenerArguments* m_Arguments = nullptr;
    ListenerCallState m_CallState = ListenerCallState::RuntimeOnly;

    static PersistentListener* New();
    void Construct();
    ZazavEngine::Object* get_target() const { return m_Target; }
    script::String* get_methodName() const { return m_MethodName; }
    ListenerMode get_mode() const { return m_Mode; }
    ListenerArguments* get_arguments() const { return m_Arguments; }

    bool IsValid();
    InvokableCallBase* CreateRuntimeCall(SerializedEventBase* owner);
    static InvokableCallBase* CreateObjectArgumentCall(ZazavEngine::Object* target, script::Method* method,
                                                       ListenerArguments* arguments);
};

class PersistentListenerGroup : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    script::List<PersistentListener*>* m_Calls = nullptr;

    static PersistentListenerGroup* New();
    void Construct();
    void BuildRuntimeCalls(InvokableCallList* invokableList, SerializedEventBase* owner);
};

// The engine assembly's text that completes a bare type name.
inline constexpr const char* kEngineAssemblyQualifier = "ZazavEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
} // namespace ZazavEngine::Events
