#pragma once

// Serialized events: ZazavEngine.Events.SerializedEventBase and the
// parameterless SerializedEvent, the EventAction delegate, the invokable
// calls and the call list that orders them. Persistent listeners (stored with
// the scene) run first, in stored order, then the runtime listeners added by
// code, in the order added. The persistent calls are built lazily, at the first
// invocation after construction or deserialization (PersistentListener.h).
//
// A method crosses as script::Method* (the runtime's MethodInfo).

#include <cstdint>

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
class Object;
}

namespace ZazavEngine::Events
{
class PersistentListenerGroup;
class PersistentListener;

// ZazavEngine.ISerializationCallbackReceiver, as C++ classes implement it.
class ISerializationCallbackReceiver
{
public:
    virtual void OnBeforeSerialize() = 0;
    virtual void OnAfterDeserialize() = 0;

protected:
    ~ISerializationCallbackReceiver() = default;
};

// ZazavEngine.Events.EventAction: no parameters, no result.
script::Class* EventActionClass();

class InvokableCallBase : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    virtual void Invoke(script::ArrayOf<script::Object*> args) = 0;
    virtual bool MatchesTarget(script::Object* target, script::Method* method) = 0;

    // Before a listener gets a dynamic argument: null and instances of T
    // pass; anything else raises ArgumentException naming both types.
    template <class T> static void CheckArgumentType(script::Object* arg) { CheckArgumentType(arg, script::ClassOf<T>()); }
    static void CheckArgumentType(script::Object* arg, script::Class* expected)
    {
        if (arg != nullptr && !script::ObjectIsInstance(arg, expected))
            RaiseArgumentTypeMismatch(script::ObjectGetClass(arg), expected);
    }
    [[noreturn]] static void RaiseArgumentTypeMismatch(script::Class* given, script::Class* expected);

    // True without a target, for a plain (non-engine) target, and for an
    // engine object only while its native object lives.
    static bool CanInvokeTarget(script::Delegate* d);
    static bool CanInvokeTarget(script::Object* target);

protected:
    // ArgumentNullException "target", then "method".
    static void CheckTargetAndMethod(script::Object* target, script::Method* method);
};

// A call of an EventAction (possibly combined); the delegate field changes
// only through compare-and-exchange loops.
class InvokableCall : public InvokableCallBase
{
public:
    script::Delegate* m_Delegate = nullptr;

    static InvokableCall* New(script::Object* target, script::Method* method);
    static InvokableCall* New(script::Delegate* action);

    void add_Delegate(script::Delegate* value);
    void remove_Delegate(script::Delegate* value);
    void Invoke(script::ArrayOf<script::Object*> args) override;
    bool MatchesTarget(script::Object* target, script::Method* method) override;
};

// CachedInvokableCall`1 closed over T: calls the method once with its stored
// argument, whatever the event passes. One C++ type serves every T: the
// instance's type argument is read from its class; the stored argument is
// boxed for value types.
class CachedInvokableCall : public InvokableCallBase
{
public:
    script::Object* m_Target = nullptr;
    script::Method* m_Method = nullptr;
    script::ArrayOf<script::Object*> m_Arg1;  // one element

    // The generic definition; ClassInflate with one argument makes the instance.
    static script::Class* Definition();
    // The instance's constructor (target engine object, method, T).
    void Construct(ZazavEngine::Object* target, script::Method* method, script::Object* argument);
    static CachedInvokableCall* New(script::Class* argumentClass, ZazavEngine::Object* target, script::Method* method,
                                    script::Object* boxedArgument);

    void Invoke(script::ArrayOf<script::Object*> args) override;
    bool MatchesTarget(script::Object* target, script::Method* method) override;
};

class InvokableCallList : public script::Object
{
public:
    script::List<InvokableCallBase*>* m_PersistentCalls = nullptr;
    script::List<InvokableCallBase*>* m_RuntimeCalls = nullptr;
    script::List<InvokableCallBase*>* m_ExecutionList = nullptr;
    bool m_ExecutionListDirty = true;

    static InvokableCallList* New();
    void Construct();

    void AddPersistentCall(InvokableCallBase* call);
    void AddListener(InvokableCallBase* call);
    void RemoveListener(script::Object* target, script::Method* method);
    void ClearRuntimeCalls();
    void ClearPersistentCalls();
    void Invoke(script::ArrayOf<script::Object*> args);
};

enum class ListenerMode : int32_t
{
    EventArguments = 0,
    NoArgument = 1,
    ObjectArgument = 2,
    IntArgument = 3,
    FloatArgument = 4,
    StringArgument = 5,
    BoolArgument = 6,
};

class SerializedEventBase : public script::Object, public ISerializationCallbackReceiver
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    InvokableCallList* m_Calls = nullptr;
    PersistentListenerGroup* m_PersistentCalls = nullptr;
    script::String* m_TypeName = nullptr;
    bool m_PersistentCallsDirty = true;

    void Construct();  // the base constructor
    void OnBeforeSerialize() override {}
    void OnAfterDeserialize() override;
    void MarkPersistentCallsDirty();
    void RebuildPersistentCallsIfDirty();
    void AddRuntimeCall(InvokableCallBase* call);
    void RemoveListener(script::Object* target, script::Method* method);
    void RemoveAllListeners();
    void Invoke(script::ArrayOf<script::Object*> args);
    script::String* ToString() override;

    virtual script::Method* FindEventDefinedMethod(script::String* name, script::Object* target) = 0;
    virtual InvokableCallBase* CreateEventDefinedCall(script::Object* target, script::Method* method) = 0;

    // Listener resolution.
    script::Method* FindMethod(PersistentListener* listener);
    script::Method* FindMethod(script::String* name, script::Object* target, ListenerMode mode,
                               script::Class* argumentType);
    // The method of target's class or a base class (not System.Object) with
    // exactly these parameter types, public or not, whose parameters agree with
    // the requested types on being primitive. Null target: NullReferenceException.
    static script::Method* FindCompatibleMethod(script::Object* target, script::String* name,
                                                script::Class* const* parameterTypes, int count);
};

class SerializedEvent : public SerializedEventBase
{
public:
    script::ArrayOf<script::Object*> m_EmptyArguments;

    static SerializedEvent* New();  // both constructors
    void Construct();               // this class's part: the empty argument array

    void AddListener(script::Delegate* action);
    void RemoveListener(script::Delegate* action);
    void Invoke();
    script::Method* FindEventDefinedMethod(script::String* name, script::Object* target) override;
    InvokableCallBase* CreateEventDefinedCall(script::Object* target, script::Method* method) override;
    static InvokableCall* CreateCallForAction(script::Delegate* action);
};

void RegisterEventClasses(script::ImageBuilder& image);
} // namespace ZazavEngine::Events
