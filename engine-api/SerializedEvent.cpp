// Serialized events: the call list, the invokable calls and the event classes.
//
// Sections: calls / call list / events / registration.

#include "engine-api/SerializedEvent.h"

#include <cstdlib>
#include <string>

#include "engine-api/Attributes.h"
#include "engine-api/EngineEvents.h"
#include "engine-api/Object.h"
#include "engine-api/PersistentListener.h"
#include "platform/scriptruntime/ScriptReflection.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngine::Events
{
namespace
{
// The managed EventAction class, null until RegisterEventClasses sets it. Delegates stored in an
// InvokableCall must be of exactly this class.
script::Class* s_EventAction = nullptr;

constexpr uint32_t kCtor =
    script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;

// Copies the text and frees the C string the runtime allocated, so callers own nothing but the
// result. A null C string becomes an empty text.
std::string Utf8(script::String* s)
{
    char* c = script::StringToCString(s);
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}

// Invocations hand a managed exception back through an out parameter; this raises it again so that
// it reaches the caller of the event.
void RaiseIfSet(script::Object* exception)
{
    if (exception != nullptr)
        script::Raise(exception);
}

// The acquire order makes the contents of a delegate published by another thread visible before
// its fields are read.
script::Delegate* LoadDelegate(script::Delegate* const* field)
{
    return __atomic_load_n(field, __ATOMIC_ACQUIRE);
}

// One compare-and-exchange loop for both accessors.
template <class Change> void ChangeDelegate(script::Delegate** field, Change change)
{
    for (;;)
    {
        // The new value is worked out from this snapshot. If another thread changes the field in
        // between, the exchange finds a different value, stores nothing, and the loop starts again
        // from a fresh read, so neither change is lost.
        script::Delegate* before = LoadDelegate(field);
        script::Delegate* after = change(before);
        // Null is a valid result, for instance after the last handler was removed. A delegate of
        // another class is refused before it can be stored.
        if (after != nullptr && script::ObjectGetClass(after) != s_EventAction)
            script::RaiseInvalidCast(script::ObjectGetClass(after), s_EventAction);
        void* seen = script::AtomicCompareExchangePointer(reinterpret_cast<void* volatile*>(field), after, before);
        if (seen == before)
            return;
    }
}
} // namespace

// Null before RegisterEventClasses has run.
script::Class* EventActionClass()
{
    return s_EventAction;
}

// ---------------------------------------------------------------------------
// Calls

void InvokableCallBase::RaiseArgumentTypeMismatch(script::Class* given, script::Class* expected)
{
    char* a = script::ClassGetFullName(given);
    char* b = script::ClassGetFullName(expected);
    std::string text = std::string("The event argument of type '") + (a != nullptr ? a : "") +
                       "' does not match the listener's argument type '" + (b != nullptr ? b : "") + "'.";
    // Both names are already copied into the text, so they are freed before the raise, which does
    // not come back here.
    std::free(a);
    std::free(b);
    script::RaiseArgument(text.c_str(), nullptr);
}

// Tells whether a call on this target may go ahead. Null passes because a static method has no
// target, and an object outside the engine's Object family passes because it cannot be destroyed
// natively. An engine object passes while it still compares unequal to null, so a destroyed one is
// refused even though its reference is set.
bool InvokableCallBase::CanInvokeTarget(script::Object* target)
{
    if (target == nullptr)
        return true;
    if (!script::ObjectIsInstance(target, script::ClassOf<ZazavEngine::Object>()))
        return true;
    return ZazavEngine::Object::op_Inequality(static_cast<ZazavEngine::Object*>(target), nullptr);
}

// A missing delegate is an error here, unlike a missing target.
bool InvokableCallBase::CanInvokeTarget(script::Delegate* d)
{
    if (d == nullptr)
        script::RaiseNullReference("");
    return CanInvokeTarget(d->m_Target);
}

// Shared by the method-bound calls. The target is tested first, so when both are null the
// exception names "target".
void InvokableCallBase::CheckTargetAndMethod(script::Object* target, script::Method* method)
{
    if (target == nullptr)
        script::RaiseArgumentNull("target");
    if (method == nullptr)
        script::RaiseArgumentNull("method");
}

// Binds a method to its target as an EventAction. Unlike the overload that takes a ready delegate,
// it refuses a null target, which rules out static methods.
InvokableCall* InvokableCall::New(script::Object* target, script::Method* method)
{
    CheckTargetAndMethod(target, method);
    script::Delegate* action = script::DelegateCreate(s_EventAction, target, method);
    if (script::ObjectGetClass(action) != s_EventAction)
        script::RaiseInvalidCast(script::ObjectGetClass(action), s_EventAction);
    auto* call = script::New<InvokableCall>();
    call->add_Delegate(action);
    return call;
}

// Wraps a ready action. The class test sits in ChangeDelegate, so an action of another delegate
// class raises InvalidCastException here.
InvokableCall* InvokableCall::New(script::Delegate* action)
{
    auto* call = script::New<InvokableCall>();
    call->add_Delegate(action);
    return call;
}

void InvokableCall::add_Delegate(script::Delegate* value)
{
    // The lambda may run more than once when the exchange is retried, so it must do nothing but
    // compute the new delegate.
    ChangeDelegate(&m_Delegate, [value](script::Delegate* d) { return script::DelegateCombine(d, value); });
}

void InvokableCall::remove_Delegate(script::Delegate* value)
{
    ChangeDelegate(&m_Delegate, [value](script::Delegate* d) { return script::DelegateRemove(d, value); });
}

// The arguments are ignored because an EventAction takes none. A destroyed target makes the call a
// silent no-op, not an error.
void InvokableCall::Invoke(script::ArrayOf<script::Object*>)
{
    // One snapshot serves both the target test and the invocation, so a change from another thread
    // cannot slip in between them.
    script::Delegate* d = LoadDelegate(&m_Delegate);
    if (!CanInvokeTarget(d))
        return;
    script::Object* exception = nullptr;
    script::DelegateInvoke(d, nullptr, &exception);
    RaiseIfSet(exception);
}

bool InvokableCall::MatchesTarget(script::Object* target, script::Method* method)
{
    script::Delegate* d = LoadDelegate(&m_Delegate);
    if (d == nullptr)
        script::RaiseNullReference("");
    // Compares references, not engine equality, so a listener whose target has been destroyed can
    // still be found and removed.
    return d->m_Target == target && d->m_Method == method;
}

namespace
{
// The open generic CachedInvokableCall`1, set during registration. New inflates it with the
// argument class to get a closed one.
script::Class* s_CachedDefinition = nullptr;

// The managed constructor receives its method as a native pointer, and this is the metadata type
// for that parameter.
script::Class* IntPtrClass()
{
    return script::detail::CorlibPrimitive(script::kTypeI);
}

// The instance constructor (target, method, T): T's value arrives by
// address for a value type, as the reference otherwise.
script::Object* CachedConstructorInvoker(const script::detail::MethodCore*, void* self, void** args)
{
    auto* call = static_cast<CachedInvokableCall*>(static_cast<script::Object*>(self));
    // One C++ class serves the different T, so T has to be read back from the managed class of the
    // object.
    script::Class* t = script::ClassGetGenericArgument(script::ObjectGetClass(call), 0);
    auto* target = static_cast<ZazavEngine::Object*>(static_cast<script::Object*>(args[0]));
    // The method pointer is a value and arrives by address, hence the extra dereference; the
    // target in args[0] is the reference itself.
    script::Method* method = *static_cast<script::Method**>(args[1]);
    // Construct expects an object. For T = int, args[2] points at the number and Box wraps it; for
    // T = string, args[2] already is the string.
    script::Object* argument = script::ClassIsValueType(t) ? script::Box(t, args[2]) : static_cast<script::Object*>(args[2]);
    call->Construct(target, method, argument);
    return nullptr;
}

// Describes the fields and, for a closed class, the constructor. It is called directly for the
// definition and is also handed to InflateErased for the closed classes.
void CachedMembers(script::ClassBuilder& b)
{
    using C = CachedInvokableCall;
    b.Field("m_Target", &C::m_Target, script::kFieldPrivate)
        .Field("m_Arg1", &C::m_Arg1, script::kFieldPrivate | script::kFieldInitOnly);
    script::Class* t = script::ClassGetGenericArgument(b.Get(), 0);
    if (t == nullptr)
        return;  // the definition itself
    // The order has to match what CachedConstructorInvoker reads from args. For T = int the
    // signature is (Object, IntPtr, Int32).
    script::Type* params[] = {script::ClassGetType(script::ClassOf<ZazavEngine::Object>()),
                              script::ClassGetType(IntPtrClass()), script::ClassGetType(t)};
    script::detail::MethodDesc d{};
    d.name = ".ctor";
    d.flags = kCtor;
    d.returnType = script::ClassGetType(script::detail::CorlibPrimitive(script::kTypeVoid));
    d.params = params;
    d.paramCount = 3;
    d.invoker = &CachedConstructorInvoker;
    script::detail::AddMethod(b.Get(), d);
}

// Builds the closed class for a single argument. A wrong count, a null argument or one that is
// itself an open generic gives null.
script::Class* InstantiateCached(script::Class* const* arguments, int count)
{
    if (count != 1 || arguments[0] == nullptr || script::ClassIsGeneric(arguments[0]))
        return nullptr;
    // The same size and factory suit the different T because the argument is kept as an object in
    // m_Arg1, never inline in the C++ class.
    script::detail::ErasedInflateDesc d{sizeof(CachedInvokableCall), script::detail::FactoryFor<CachedInvokableCall>(),
                                        script::ClassOf<InvokableCallBase>(), &CachedMembers};
    return script::detail::InflateErased(s_CachedDefinition, arguments, 1, d);
}
} // namespace

script::Class* CachedInvokableCall::Definition()
{
    return s_CachedDefinition;
}

// Reached both from New and from the managed constructor. It checks that the method fits before
// storing target and method, so that Invoke can call without checking the signature again.
void CachedInvokableCall::Construct(ZazavEngine::Object* target, script::Method* method, script::Object* argument)
{
    m_Arg1 = script::ArrayOf<script::Object*>::New(1);
    CheckTargetAndMethod(target, method);
    // The typed call binds a one-parameter action to the method: it must be
    // an instance method of the target's class taking T.
    script::Class* t = script::ClassGetGenericArgument(script::ObjectGetClass(this), 0);
    // Refuses static methods, a parameter count other than one, by-reference parameters, a
    // parameter that cannot take T, and a method from a class the target does not belong to. With
    // T = string, a method taking object fits and one taking int does not.
    if (!script::MethodIsInstance(method) || script::MethodGetArgumentCount(method) != 1 ||
        script::TypeIsByRef(script::MethodGetArgumentType(method, 0)) ||
        !script::ClassIsAssignableFrom(script::ClassFromType(script::MethodGetArgumentType(method, 0)), t) ||
        !script::ClassIsSubclassOf(script::ObjectGetClass(target), script::MethodGetClass(method), false))
        script::RaiseArgument("Error binding to target method.", nullptr);
    m_Target = target;
    m_Method = method;
    m_Arg1[0] = argument;
}

// Makes the closed class for the argument type and one object of it. A value argument must come in
// already boxed; the managed constructor does that boxing itself.
CachedInvokableCall* CachedInvokableCall::New(script::Class* argumentClass, ZazavEngine::Object* target,
                                              script::Method* method, script::Object* boxedArgument)
{
    script::Class* instance = script::ClassInflate(s_CachedDefinition, &argumentClass, 1);
    if (instance == nullptr)
        script::RaiseArgument("The type has no instance of CachedInvokableCall`1.", "T");
    auto* call = static_cast<CachedInvokableCall*>(script::ObjectNewOrRaise(instance));
    call->Construct(target, method, boxedArgument);
    return call;
}

// Ignores the arguments of the event and passes the one fixed at construction. A null or destroyed
// target is skipped quietly.
void CachedInvokableCall::Invoke(script::ArrayOf<script::Object*>)
{
    if (!CanInvokeTarget(m_Target))
        return;
    script::Class* t = script::ClassGetGenericArgument(script::ObjectGetClass(this), 0);
    script::Object* argument = m_Arg1[0];
    // The reverse of the boxing at construction: a value type is passed as the address of its
    // data, a reference as it is. The null test keeps Unbox away from a null argument.
    void* args[1] = {script::ClassIsValueType(t) && argument != nullptr ? script::Unbox(argument) : argument};
    script::Object* exception = nullptr;
    script::MethodInvoke(m_Method, m_Target, args, &exception);
    RaiseIfSet(exception);
}

bool CachedInvokableCall::MatchesTarget(script::Object* target, script::Method* method)
{
    // Reference comparison again, so destroying the target does not stop the match.
    return m_Target == target && m_Method == method;
}

// ---------------------------------------------------------------------------
// Call list

InvokableCallList* InvokableCallList::New()
{
    auto* list = script::New<InvokableCallList>();
    // Construct makes the three lists that the other methods use without a null test, so it has to
    // come first.
    list->Construct();
    return list;
}

// Persistent calls come from serialized listeners and runtime calls from code. The execution list
// is the two joined together, and starts dirty so that the first Invoke builds it.
void InvokableCallList::Construct()
{
    m_PersistentCalls = script::List<InvokableCallBase*>::New();
    m_RuntimeCalls = script::List<InvokableCallBase*>::New();
    m_ExecutionList = script::List<InvokableCallBase*>::New();
    m_ExecutionListDirty = true;
}

void InvokableCallList::AddPersistentCall(InvokableCallBase* call)
{
    m_PersistentCalls->Add(call);
    // Adding just sets the flag, so a run of additions costs one rebuild at the next Invoke.
    m_ExecutionListDirty = true;
}

void InvokableCallList::AddListener(InvokableCallBase* call)
{
    m_RuntimeCalls->Add(call);
    m_ExecutionListDirty = true;
}

// Drops the runtime calls that match target and method, duplicates included. Persistent calls are
// not searched, so a listener set up in serialized data stays.
void InvokableCallList::RemoveListener(script::Object* target, script::Method* method)
{
    auto* toRemove = script::List<InvokableCallBase*>::New();
    for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
    {
        // Matching is finished before the list is changed; MatchesTarget may raise, and then no
        // call has been removed yet.
        InvokableCallBase* call = m_RuntimeCalls->get_Item(i);
        if (call->MatchesTarget(target, method))
            toRemove->Add(call);
    }
    // Every call the collected list contains goes, in one pass.
    int32_t kept = 0;
    auto* calls = m_RuntimeCalls;
    for (int32_t i = 0; i < calls->get_Count(); ++i)
    {
        InvokableCallBase* call = calls->get_Item(i);
        bool remove = false;
        for (int32_t j = 0; j < toRemove->get_Count() && !remove; ++j)
            remove = toRemove->get_Item(j) == call;
        // Closes the gaps in place. kept never runs ahead of i, so the slot written has already
        // been read. For A, B, C with B removed, C moves to slot 1 and kept ends at 2.
        if (!remove)
            calls->set_Item(kept++, call);
    }
    // Cuts off the leftover tail from the end, so nothing has to shift; in that example the old C
    // in slot 2 goes.
    while (calls->get_Count() > kept)
        calls->RemoveAt(calls->get_Count() - 1);
    m_ExecutionListDirty = true;
}

void InvokableCallList::ClearRuntimeCalls()
{
    m_RuntimeCalls->Clear();
    m_ExecutionListDirty = true;
}

// Part of rebuilding the serialized listeners: the runtime calls are left alone, so listeners
// added by code survive it.
void InvokableCallList::ClearPersistentCalls()
{
    m_PersistentCalls->Clear();
    m_ExecutionListDirty = true;
}

void InvokableCallList::Invoke(script::ArrayOf<script::Object*> args)
{
    // Persistent calls go in first, so serialized listeners run before those added by code, with
    // the order of addition kept inside both groups.
    if (m_ExecutionListDirty)
    {
        m_ExecutionList->Clear();
        for (int32_t i = 0; i < m_PersistentCalls->get_Count(); ++i)
            m_ExecutionList->Add(m_PersistentCalls->get_Item(i));
        for (int32_t i = 0; i < m_RuntimeCalls->get_Count(); ++i)
            m_ExecutionList->Add(m_RuntimeCalls->get_Item(i));
        m_ExecutionListDirty = false;
    }
    // The count is read before every step: a nested invocation may rebuild the list.
    for (int32_t i = 0; i < m_ExecutionList->get_Count(); ++i)
        m_ExecutionList->get_Item(i)->Invoke(args);
}

// ---------------------------------------------------------------------------
// Events

void SerializedEventBase::Construct()
{
    // Starts dirty, so the serialized listeners are turned into calls at the first Invoke and not
    // here.
    m_PersistentCallsDirty = true;
    m_Calls = InvokableCallList::New();
    m_PersistentCalls = PersistentListenerGroup::New();
    // Taken from the object's actual class, so an event of a derived class records its own name.
    // The C string belongs to this method and is freed below.
    char* name = script::ClassGetAssemblyQualifiedName(script::ObjectGetClass(this));
    m_TypeName = script::StringNew(name);
    std::free(name);
}

// The listener data has just been replaced, so calls built from the old data are dropped and built
// again at the next Invoke. The type name is recomputed too, overwriting whatever was loaded.
void SerializedEventBase::OnAfterDeserialize()
{
    MarkPersistentCallsDirty();
    char* name = script::ClassGetAssemblyQualifiedName(script::ObjectGetClass(this));
    m_TypeName = script::StringNew(name);
    std::free(name);
}

void SerializedEventBase::MarkPersistentCallsDirty()
{
    // m_Calls is registered as not serialized, so loaded data does not supply it; it is made here
    // if nothing has made it yet.
    if (m_Calls == nullptr)
        m_Calls = InvokableCallList::New();
    m_Calls->ClearPersistentCalls();
    m_PersistentCallsDirty = true;
}

// Turns the serialized listeners into calls, at most once per change. The flag is cleared at the
// very end, so a raise from BuildRuntimeCalls leaves it set and the next Invoke tries again.
void SerializedEventBase::RebuildPersistentCallsIfDirty()
{
    if (!m_PersistentCallsDirty)
        return;
    // A rebuild that failed part-way left calls behind: start from none, so
    // the retry does not add them twice.
    m_Calls->ClearPersistentCalls();
    // Without a listener group there is nothing to build, and the event counts as up to date.
    if (m_PersistentCalls != nullptr)
        m_PersistentCalls->BuildRuntimeCalls(m_Calls, this);
    m_PersistentCallsDirty = false;
}

// Relies on m_Calls being there, which Construct or MarkPersistentCallsDirty sees to.
void SerializedEventBase::AddRuntimeCall(InvokableCallBase* call)
{
    m_Calls->AddListener(call);
}

void SerializedEventBase::RemoveListener(script::Object* target, script::Method* method)
{
    m_Calls->RemoveListener(target, method);
}

void SerializedEventBase::RemoveAllListeners()
{
    m_Calls->ClearRuntimeCalls();
}

void SerializedEventBase::Invoke(script::ArrayOf<script::Object*> args)
{
    // Has to come before the list runs: the rebuild changes the persistent calls and flags the
    // execution list, which the next line then joins afresh.
    RebuildPersistentCallsIfDirty();
    m_Calls->Invoke(args);
}

// Gives the base text, a space and the full class name.
script::String* SerializedEventBase::ToString()
{
    char* name = script::ClassGetFullName(script::ObjectGetClass(this));
    std::string text = Utf8(script::Object::ToString()) + " " + name;
    std::free(name);
    return script::StringNew(text.c_str());
}

// Searches from the target's own class up through its parents and returns the first method that
// fits, so a derived class hides its base. The walk stops before the root object class: a method
// declared there is found only if a class below it declares it too.
script::Method* SerializedEventBase::FindCompatibleMethod(script::Object* target, script::String* name,
                                                          script::Class* const* parameterTypes, int count)
{
    if (target == nullptr)
        script::RaiseNullReference("");
    std::string methodName = Utf8(name);
    script::Class* root = script::ClassOf<script::Object>();
    for (script::Class* k = script::ObjectGetClass(target); k != nullptr && k != root; k = script::ClassGetParent(k))
    {
        script::Method* m = script::ClassGetMethodExact(
            k, methodName.c_str(), parameterTypes, count,
            script::kBindingInstance | script::kBindingPublic | script::kBindingNonPublic);
        if (m == nullptr)
            continue;
        // With no parameters there is nothing to compare, so the first match by name is taken.
        if (count == 0)
            return m;
        bool agree = true;
        for (int i = 0; i < count && agree; ++i)
        {
            script::Class* parameter = script::ClassFromType(script::MethodGetArgumentType(m, i));
            // A primitive must meet a primitive. When int is asked for and the method found takes
            // object, it is passed over and the search goes on in the parent class.
            agree = script::ClassIsPrimitive(parameterTypes[i]) == script::ClassIsPrimitive(parameter);
        }
        if (agree)
            return m;
    }
    // Null means not found; it is a normal result and raises nothing.
    return nullptr;
}

// Takes the name, target, mode and argument type from a listener. The argument type matters for
// ObjectArgument alone; the other modes fix their own.
script::Method* SerializedEventBase::FindMethod(PersistentListener* listener)
{
    if (listener->m_Arguments == nullptr)
        script::RaiseNullReference("");
    script::Class* argumentType = listener->m_Arguments->ResolveArgumentType();
    return FindMethod(listener->m_MethodName, listener->m_Target, listener->m_Mode, argumentType);
}

// Translates the mode into the parameter type to search for. FloatArgument with the name
// "SetVolume", for example, looks for SetVolume taking one float.
script::Method* SerializedEventBase::FindMethod(script::String* name, script::Object* target, ListenerMode mode,
                                                script::Class* argumentType)
{
    script::Class* type = nullptr;
    switch (mode)
    {
    case ListenerMode::EventArguments:
        // Here the signature belongs to the event, so its class decides; SerializedEvent looks for
        // a method without parameters.
        return FindEventDefinedMethod(name, target);
    case ListenerMode::NoArgument:
        return FindCompatibleMethod(target, name, nullptr, 0);
    case ListenerMode::ObjectArgument:
        // Falls back to the engine's Object when the listener's type could not be resolved.
        type = argumentType != nullptr ? argumentType : script::ClassOf<ZazavEngine::Object>();
        break;
    case ListenerMode::IntArgument:
        type = script::detail::CorlibPrimitive(script::kTypeI4);
        break;
    case ListenerMode::FloatArgument:
        type = script::detail::CorlibPrimitive(script::kTypeR4);
        break;
    case ListenerMode::StringArgument:
        type = script::detail::CorlibPrimitive(script::kTypeString);
        break;
    case ListenerMode::BoolArgument:
        type = script::detail::CorlibPrimitive(script::kTypeBoolean);
        break;
    default:
        // A mode outside the known ones ends like a method that was not found.
        return nullptr;
    }
    return FindCompatibleMethod(target, name, &type, 1);
}

SerializedEvent* SerializedEvent::New()
{
    auto* e = script::New<SerializedEvent>();
    // Two steps are needed: this one makes the empty argument array, the base one the call list
    // and the listener group. Invoke uses the results of both.
    e->Construct();
    e->SerializedEventBase::Construct();
    return e;
}

void SerializedEvent::Construct()
{
    // One empty array is reused by the invocations, so raising the event does not allocate a new
    // one.
    m_EmptyArguments = script::ArrayOf<script::Object*>::New(0);
}

// Wraps the action in a call of its own without looking for duplicates: the same action added
// twice runs twice, and a single RemoveListener takes both away.
void SerializedEvent::AddListener(script::Delegate* action)
{
    AddRuntimeCall(CreateCallForAction(action));
}

void SerializedEvent::RemoveListener(script::Delegate* action)
{
    if (action == nullptr)
        script::RaiseNullReference("");
    // Removal goes by target and method, so a newly made delegate for the same method removes the
    // one that was added.
    SerializedEventBase::RemoveListener(action->m_Target, action->m_Method);
}

void SerializedEvent::Invoke()
{
    SerializedEventBase::Invoke(m_EmptyArguments);
}

// The event passes no arguments, so this is the same search as for NoArgument.
script::Method* SerializedEvent::FindEventDefinedMethod(script::String* name, script::Object* target)
{
    return FindCompatibleMethod(target, name, nullptr, 0);
}

InvokableCallBase* SerializedEvent::CreateEventDefinedCall(script::Object* target, script::Method* method)
{
    return InvokableCall::New(target, method);
}

InvokableCall* SerializedEvent::CreateCallForAction(script::Delegate* action)
{
    return InvokableCall::New(action);
}

// ---------------------------------------------------------------------------
// Registration
// Members taking a method or a class (the runtime's MethodInfo and Type records)
// are C++ only: the metadata has no parameter type for them.

namespace
{
// Returns its argument unchanged. Writing out F at the call selects one overload of a member,
// which its bare name could not do.
template <class F> constexpr F Pick(F f)
{
    return f;
}

script::Object* FormerName(const char* name)
{
    return ZazavEngine::FormerlySerializedAsAttribute::New(name);
}
// Attaches an older field name to the field registered just before it. The name is pasted into the
// lambda body, so it must be a literal, as the lambda captures nothing.
#define ZZ_FORMERLY(name) Attribute<ZazavEngine::FormerlySerializedAsAttribute>([]() -> script::Object* { return FormerName(name); })
} // namespace

void RegisterEventClasses(script::ImageBuilder& image)
{
    constexpr uint32_t kPrivate = script::kFieldPrivate;
    // For state that is rebuilt at run time and must not be saved: the call list and its dirty
    // flag.
    constexpr uint32_t kTransient = script::kFieldPrivate | script::kFieldNotSerialized;
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    using script::ArrayOf;

    image.Interface<ISerializationCallbackReceiver>("ZazavEngine", "ISerializationCallbackReceiver")
        .AbstractMethod<void()>("OnBeforeSerialize")
        .AbstractMethod<void()>("OnAfterDeserialize");
    // Has to be set before the first InvokableCall is made, since both its constructors compare
    // delegates with this class.
    s_EventAction = image.Delegate<void()>("ZazavEngine.Events", "EventAction").Get();

    image.Class<InvokableCallBase>("ZazavEngine.Events", "InvokableCallBase")
        .Abstract()
        .AbstractMethod<void(ArrayOf<script::Object*>)>("Invoke")
        .Method("CanInvokeTarget", Pick<bool (*)(script::Delegate*)>(&InvokableCallBase::CanInvokeTarget),
                kStatic | script::kMethodFamily);
    image.Class<InvokableCall>("ZazavEngine.Events", "InvokableCall")
        .Parent<InvokableCallBase>()
        .Field("m_Delegate", &InvokableCall::m_Delegate, kPrivate)
        .Method("add_Delegate", &InvokableCall::add_Delegate, script::kMethodPrivate | script::kMethodSpecialName)
        .Method("remove_Delegate", &InvokableCall::remove_Delegate, script::kMethodPrivate | script::kMethodSpecialName)
        .VirtualMethod("Invoke", &InvokableCall::Invoke);
    // The suffix `1 is the metadata form for one generic parameter. InstantiateCached supplies the
    // closed classes on demand.
    s_CachedDefinition = image.Class<CachedInvokableCall>("ZazavEngine.Events", "CachedInvokableCall`1")
                             .Parent<InvokableCallBase>()
                             .Generic()
                             .Instantiator(&InstantiateCached)
                             .Get();
    {
        script::ClassBuilder b(s_CachedDefinition);
        // The definition has no generic argument, so this adds the two fields and no constructor.
        CachedMembers(b);
        b.VirtualMethod("Invoke", &CachedInvokableCall::Invoke);
    }
    image.Class<InvokableCallList>("ZazavEngine.Events", "InvokableCallList")
        .Field("m_PersistentCalls", &InvokableCallList::m_PersistentCalls, kPrivate | script::kFieldInitOnly)
        .Field("m_RuntimeCalls", &InvokableCallList::m_RuntimeCalls, kPrivate | script::kFieldInitOnly)
        .Field("m_ExecutionList", &InvokableCallList::m_ExecutionList, kPrivate | script::kFieldInitOnly)
        .Field("m_ExecutionListDirty", &InvokableCallList::m_ExecutionListDirty, kPrivate)
        .Constructor(&InvokableCallList::Construct)
        .Method("AddPersistentCall", &InvokableCallList::AddPersistentCall)
        .Method("AddListener", &InvokableCallList::AddListener)
        .Method("ClearRuntimeCalls", &InvokableCallList::ClearRuntimeCalls)
        .Method("ClearPersistentCalls", &InvokableCallList::ClearPersistentCalls)
        .Method("Invoke", &InvokableCallList::Invoke);

    // These numbers must agree with the C++ enum that FindMethod switches on, and m_Mode is a
    // serialized field, so renumbering would change the meaning of saved listeners.
    image.Enum<ListenerMode>("ZazavEngine.Events", "ListenerMode")
        .Constant("EventArguments", 0)
        .Constant("NoArgument", 1)
        .Constant("ObjectArgument", 2)
        .Constant("IntArgument", 3)
        .Constant("FloatArgument", 4)
        .Constant("StringArgument", 5)
        .Constant("BoolArgument", 6);
    image.Enum<ListenerCallState>("ZazavEngine.Events", "ListenerCallState")
        .Constant("Off", 0)
        .Constant("EditorAndRuntime", 1)
        .Constant("RuntimeOnly", 2);

    using LA = ListenerArguments;
    // An attribute belongs to the field named just before it, so the order in this chain matters.
    // The older names let data saved under them still load.
    image.Class<LA>("ZazavEngine.Events", "ListenerArguments")
        .Serializable()
        .Implements<ISerializationCallbackReceiver>()
        .Field("m_ObjectArgument", &LA::m_ObjectArgument, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("objectArgument")
        .Field("m_ObjectArgumentAssemblyTypeName", &LA::m_ObjectArgumentAssemblyTypeName, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("objectArgumentAssemblyTypeName")
        .Field("m_IntArgument", &LA::m_IntArgument, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("intArgument")
        .Field("m_FloatArgument", &LA::m_FloatArgument, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("floatArgument")
        .Field("m_StringArgument", &LA::m_StringArgument, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("stringArgument")
        .Field("m_BoolArgument", &LA::m_BoolArgument, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .Property("objectArgument", &LA::get_objectArgument)
        .Property("objectArgumentAssemblyTypeName", &LA::get_objectArgumentAssemblyTypeName)
        .Property("intArgument", &LA::get_intArgument)
        .Property("floatArgument", &LA::get_floatArgument)
        .Property("stringArgument", &LA::get_stringArgument)
        .Property("boolArgument", &LA::get_boolArgument)
        .Method("StripAssemblyVersionInfo", &LA::StripAssemblyVersionInfo, script::kMethodPrivate)
        .VirtualMethod("OnBeforeSerialize", &LA::OnBeforeSerialize)
        .VirtualMethod("OnAfterDeserialize", &LA::OnAfterDeserialize);

    using PL = PersistentListener;
    // The call state carries two older names, so data saved under either one is still matched to
    // it.
    image.Class<PL>("ZazavEngine.Events", "PersistentListener")
        .Serializable()
        .Field("m_Target", &PL::m_Target, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("instance")
        .Field("m_MethodName", &PL::m_MethodName, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("methodName")
        .Field("m_Mode", &PL::m_Mode, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("mode")
        .Field("m_Arguments", &PL::m_Arguments, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("arguments")
        .Field("m_CallState", &PL::m_CallState, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("enabled")
        .ZZ_FORMERLY("m_Enabled")
        .Constructor(&PL::Construct)
        .Property("target", &PL::get_target)
        .Property("methodName", &PL::get_methodName)
        .Property("mode", &PL::get_mode)
        .Property("arguments", &PL::get_arguments)
        .Method("IsValid", &PL::IsValid);

    using PG = PersistentListenerGroup;
    image.Class<PG>("ZazavEngine.Events", "PersistentListenerGroup")
        .Serializable()
        .Field("m_Calls", &PG::m_Calls, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("m_Listeners")
        .Constructor(&PG::Construct);

    using SB = SerializedEventBase;
    // The listener group and the type name are saved; the call list and the dirty flag are
    // transient, which is why OnAfterDeserialize has to set them up again.
    image.Class<SB>("ZazavEngine.Events", "SerializedEventBase")
        .Abstract()
        .Serializable()
        .Implements<ISerializationCallbackReceiver>()
        .Field("m_Calls", &SB::m_Calls, kTransient)
        .Field("m_PersistentCalls", &SB::m_PersistentCalls, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .ZZ_FORMERLY("m_PersistentListeners")
        .Field("m_TypeName", &SB::m_TypeName, kPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_PersistentCallsDirty", &SB::m_PersistentCallsDirty, kTransient)
        .Constructor(&SB::Construct)
        .VirtualMethod("OnBeforeSerialize", &SB::OnBeforeSerialize)
        .VirtualMethod("OnAfterDeserialize", &SB::OnAfterDeserialize)
        .Method("MarkPersistentCallsDirty", &SB::MarkPersistentCallsDirty, script::kMethodPrivate)
        .Method("RebuildPersistentCallsIfDirty", &SB::RebuildPersistentCallsIfDirty, script::kMethodPrivate)
        .Method("AddRuntimeCall", &SB::AddRuntimeCall)
        .Method("RemoveAllListeners", &SB::RemoveAllListeners)
        .Method("Invoke", Pick<void (SB::*)(ArrayOf<script::Object*>)>(&SB::Invoke))
        .VirtualMethod("ToString", &SB::ToString);
    // The members that name the event, once it is there.
    script::ClassBuilder(script::ClassOf<PL>()).Method("CreateRuntimeCall", &PL::CreateRuntimeCall);
    script::ClassBuilder(script::ClassOf<PG>()).Method("BuildRuntimeCalls", &PG::BuildRuntimeCalls);

    using SE = SerializedEvent;
    // Follows the base class because it names it as its parent.
    image.Class<SE>("ZazavEngine.Events", "SerializedEvent")
        .Parent<SB>()
        .Serializable()
        .Field("m_EmptyArguments", &SE::m_EmptyArguments, script::kFieldPrivate | script::kFieldInitOnly | script::kFieldNotSerialized)
        .Constructor(&SE::Construct)
        .Method("AddListener", &SE::AddListener)
        .Method("RemoveListener", Pick<void (SE::*)(script::Delegate*)>(&SE::RemoveListener))
        .Method("Invoke", Pick<void (SE::*)()>(&SE::Invoke))
        .Method("CreateCallForAction", &SE::CreateCallForAction, kStatic | script::kMethodPrivate);

    // Comes last, when the shared base classes and the definition of CachedInvokableCall are in
    // place.
    RegisterTypedEventClasses(image);
}
#undef ZZ_FORMERLY
} // namespace ZazavEngine::Events
