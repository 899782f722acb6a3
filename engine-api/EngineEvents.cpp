// Typed engine events: the generic definitions, their erased instances, the
// calls and the events.
//
// Sections: definitions and instances / callbacks / calls / events / registration.

#include "engine-api/EngineEvents.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <mutex>
#include <vector>

#include "engine-api/EngineInternal.h"
#include "platform/scriptruntime/ScriptReflection.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngine::Events
{
namespace
{
constexpr int kMaxArity = 4;
constexpr uint32_t kCtor =
    script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;

// Index = arity; [0] unused (the zero-argument classes are not generic).
script::Class* s_EventDefinitions[kMaxArity + 1] = {};
script::Class* s_CallDefinitions[kMaxArity + 1] = {};
script::Class* s_CallbackDefinitions[kMaxArity + 1] = {};

// Event classes made by the runtime's inflation (objects of ScriptEventCore,
// not of a C++ typed event). Cleared when the image is registered again.
std::mutex s_ErasedMutex;
std::vector<script::Class*> s_ErasedEvents;
thread_local bool t_InflatingErased = false;

script::Class* Void()
{
    return script::detail::CorlibPrimitive(script::kTypeVoid);
}

// The instance of one of the definitions on k's parent chain, and its arity.
script::Class* InstanceOf(script::Class* k, script::Class* const* definitions, int* arity)
{
    for (; k != nullptr; k = script::ClassGetParent(k))
    {
        script::Class* d = script::ClassGetGenericDefinition(k);
        if (d == nullptr)
            continue;
        for (int n = 1; n <= kMaxArity; ++n)
            if (definitions[n] == d)
            {
                *arity = n;
                return k;
            }
    }
    *arity = 0;
    return nullptr;
}

bool ValidArguments(script::Class* const* arguments, int count)
{
    if (count < 1 || count > kMaxArity)
        return false;
    for (int i = 0; i < count; ++i)
        if (arguments[i] == nullptr || script::ClassIsGeneric(arguments[i]) || arguments[i] == Void())
            return false;
    return true;
}

std::vector<script::Type*> ArgumentTypes(script::Class* instance)
{
    std::vector<script::Type*> types;
    for (int i = 0; i < script::ClassGetGenericArgumentCount(instance); ++i)
        types.push_back(script::ClassGetType(script::ClassGetGenericArgument(instance, i)));
    return types;
}

void AddNativeMethod(script::ClassBuilder& b, const char* name, uint32_t flags, script::Type* returnType,
                     const std::vector<script::Type*>& params, script::detail::InvokerFn invoker)
{
    script::detail::MethodDesc d{};
    d.name = name;
    d.flags = flags;
    d.returnType = returnType;
    d.params = params.data();
    d.paramCount = static_cast<int>(params.size());
    d.invoker = invoker;
    script::detail::AddMethod(b.Get(), d);
}

template <class M> uint32_t OffsetOf(M member)
{
    return static_cast<uint32_t>(std::bit_cast<std::ptrdiff_t>(member));
}

// ---------------------------------------------------------------------------
// Callbacks

// Calls the bound method, or each member of a combined callback in order;
// an exception stops the rest.
script::Object* CallbackInvoker(const script::detail::MethodCore* m, void* target, void** args)
{
    auto* d = static_cast<script::Delegate*>(static_cast<script::Object*>(target));
    if (d->m_InvocationList != nullptr)
    {
        script::ArrayOf<script::Delegate*> list(d->m_InvocationList);
        for (int32_t i = 0; i < list.Length(); ++i)
            CallbackInvoker(m, list[i], args);
        return nullptr;
    }
    if (d->m_Method == nullptr)
        script::RaiseNotSupported("An event callback calls a bound method only.");
    return script::detail::InvokeOnObject(d->m_Method, d->m_Target, args);
}

void CallbackMembers(script::ClassBuilder& b)
{
    if (script::ClassGetGenericArgumentCount(b.Get()) == 0)
        return;  // the definition
    AddNativeMethod(b, "Invoke", script::kMethodPublic | script::kMethodHideBySig | script::kMethodVirtual,
                    script::ClassGetType(Void()), ArgumentTypes(b.Get()), &CallbackInvoker);
}

template <int N> script::Class* InstantiateCallback(script::Class* const* arguments, int count)
{
    if (count != N || !ValidArguments(arguments, count))
        return nullptr;
    script::detail::ErasedInflateDesc d{sizeof(script::Delegate), script::detail::FactoryFor<script::Delegate>(),
                                        script::detail::CorlibClass("System", "MulticastDelegate"), &CallbackMembers};
    return script::detail::InflateErased(s_CallbackDefinitions[N], arguments, count, d);
}

// ---------------------------------------------------------------------------
// Calls

template <class Change> void ChangeCallback(EventCallCore* call, Change change)
{
    script::Class* expected = call->CallbackClass();
    for (;;)
    {
        script::Delegate* before = __atomic_load_n(&call->m_Delegate, __ATOMIC_ACQUIRE);
        script::Delegate* after = change(before);
        if (after != nullptr && script::ObjectGetClass(after) != expected)
            script::RaiseInvalidCast(script::ObjectGetClass(after), expected);
        void* seen = script::AtomicCompareExchangePointer(reinterpret_cast<void* volatile*>(&call->m_Delegate), after,
                                                          before);
        if (seen == before)
            return;
    }
}

// .ctor(target, method): the method crosses as an IntPtr.
script::Object* CallMethodConstructor(const script::detail::MethodCore*, void* self, void** args)
{
    auto* call = static_cast<EventCallCore*>(static_cast<script::Object*>(self));
    auto* target = static_cast<script::Object*>(args[0]);
    script::Method* method = *static_cast<script::Method**>(args[1]);
    if (target == nullptr)
        script::RaiseArgumentNull("target");
    if (method == nullptr)
        script::RaiseArgumentNull("method");
    call->add_Delegate(script::DelegateCreate(call->CallbackClass(), target, method));
    return nullptr;
}

script::Object* CallCallbackConstructor(const script::detail::MethodCore*, void* self, void** args)
{
    auto* call = static_cast<EventCallCore*>(static_cast<script::Object*>(self));
    call->add_Delegate(static_cast<script::Delegate*>(static_cast<script::Object*>(args[0])));
    return nullptr;
}

script::Object* CallDelegateAccessor(const script::detail::MethodCore* m, void* self, void** args, bool add)
{
    (void)m;
    auto* call = static_cast<EventCallCore*>(static_cast<script::Object*>(self));
    auto* value = static_cast<script::Delegate*>(static_cast<script::Object*>(args[0]));
    if (add)
        call->add_Delegate(value);
    else
        call->remove_Delegate(value);
    return nullptr;
}

void CallMembers(script::ClassBuilder& b)
{
    script::Class* k = b.Get();
    const int n = script::ClassGetGenericArgumentCount(k);
    if (n == 0)
        return;  // the definition
    std::vector<script::Class*> arguments;
    for (int i = 0; i < n; ++i)
        arguments.push_back(script::ClassGetGenericArgument(k, i));
    script::Class* callback = EventCallbackClass(arguments.data(), n);
    script::Type* callbackType = script::ClassGetType(callback);
    script::detail::AddField(k, "m_Delegate", callbackType, OffsetOf(&EventCallCore::m_Delegate), script::kFieldPrivate);
    AddNativeMethod(b, ".ctor", kCtor, script::ClassGetType(Void()),
                    {script::ClassGetType(script::ClassOf<script::Object>()),
                     script::ClassGetType(script::detail::CorlibPrimitive(script::kTypeI))},
                    &CallMethodConstructor);
    AddNativeMethod(b, ".ctor", kCtor, script::ClassGetType(Void()), {callbackType}, &CallCallbackConstructor);
    AddNativeMethod(b, "add_Delegate", script::kMethodPrivate | script::kMethodSpecialName, script::ClassGetType(Void()),
                    {callbackType},
                    [](const script::detail::MethodCore* m, void* self, void** args) {
                        return CallDelegateAccessor(m, self, args, true);
                    });
    AddNativeMethod(b, "remove_Delegate", script::kMethodPrivate | script::kMethodSpecialName,
                    script::ClassGetType(Void()), {callbackType},
                    [](const script::detail::MethodCore* m, void* self, void** args) {
                        return CallDelegateAccessor(m, self, args, false);
                    });
    b.VirtualMethod("Invoke", &EventCallCore::Invoke);
}

template <int N> script::Class* InstantiateCall(script::Class* const* arguments, int count)
{
    if (count != N || !ValidArguments(arguments, count))
        return nullptr;
    script::detail::ErasedInflateDesc d{sizeof(EventCallCore), script::detail::FactoryFor<EventCallCore>(),
                                        script::ClassOf<InvokableCallBase>(), &CallMembers};
    return script::detail::InflateErased(s_CallDefinitions[N], arguments, count, d);
}

// ---------------------------------------------------------------------------
// Events

// Invoke(T0 .. TN-1): value types arrive by address, references as themselves.
script::Object* EventInvoker(const script::detail::MethodCore*, void* self, void** args)
{
    auto* e = static_cast<ScriptEventCore*>(static_cast<script::Object*>(self));
    e->EnsureArguments();
    const int n = e->Arity();
    for (int i = 0; i < n; ++i)
    {
        script::Class* t = e->ArgumentClass(i);
        e->m_InvokeArray[i] = script::ClassIsValueType(t) ? script::Box(t, args[i]) : static_cast<script::Object*>(args[i]);
    }
    e->InvokeStored();
    return nullptr;
}

void EventMembers(script::ClassBuilder& b)
{
    using E = ScriptEventCore;
    script::Class* k = b.Get();
    if (t_InflatingErased)
    {
        std::lock_guard<std::mutex> lock(s_ErasedMutex);
        s_ErasedEvents.push_back(k);
    }
    const int n = script::ClassGetGenericArgumentCount(k);
    b.Field("m_InvokeArray", &E::m_InvokeArray,
            script::kFieldPrivate | script::kFieldInitOnly | script::kFieldNotSerialized);
    if (n == 0)
        return;  // the definition
    std::vector<script::Class*> arguments;
    for (int i = 0; i < n; ++i)
        arguments.push_back(script::ClassGetGenericArgument(k, i));
    script::Type* callbackType = script::ClassGetType(EventCallbackClass(arguments.data(), n));
    b.Constructor(&E::ConstructArguments);
    AddNativeMethod(b, "AddListener", script::kMethodPublic | script::kMethodHideBySig, script::ClassGetType(Void()),
                    {callbackType}, [](const script::detail::MethodCore*, void* self, void** args) -> script::Object* {
                        static_cast<E*>(static_cast<script::Object*>(self))
                            ->AddListener(static_cast<script::Delegate*>(static_cast<script::Object*>(args[0])));
                        return nullptr;
                    });
    AddNativeMethod(b, "RemoveListener", script::kMethodPublic | script::kMethodHideBySig, script::ClassGetType(Void()),
                    {callbackType}, [](const script::detail::MethodCore*, void* self, void** args) -> script::Object* {
                        static_cast<E*>(static_cast<script::Object*>(self))
                            ->RemoveListener(static_cast<script::Delegate*>(static_cast<script::Object*>(args[0])));
                        return nullptr;
                    });
    AddNativeMethod(b, "Invoke", script::kMethodPublic | script::kMethodHideBySig, script::ClassGetType(Void()),
                    ArgumentTypes(k), &EventInvoker);
}

script::Class* InflateEvent(script::Class* const* arguments, int count, script::detail::FactoryFn factory)
{
    if (!ValidArguments(arguments, count))
        return nullptr;
    script::detail::ErasedInflateDesc d{sizeof(ScriptEventCore), factory, script::ClassOf<SerializedEventBase>(),
                                        &EventMembers};
    return script::detail::InflateErased(s_EventDefinitions[count], arguments, count, d);
}

template <int N> script::Class* InstantiateEvent(script::Class* const* arguments, int count)
{
    if (count != N)
        return nullptr;
    t_InflatingErased = true;
    script::Class* k = nullptr;
    try
    {
        k = InflateEvent(arguments, count, script::detail::FactoryFor<ScriptEventCore>());
    }
    catch (...)
    {
        t_InflatingErased = false;
        throw;
    }
    t_InflatingErased = false;
    return k;
}
} // namespace

// ---------------------------------------------------------------------------
// Definitions and instances

script::Class* ScriptEventDefinition(int arity)
{
    return arity >= 1 && arity <= kMaxArity ? s_EventDefinitions[arity] : nullptr;
}

script::Class* EventCallDefinition(int arity)
{
    return arity >= 1 && arity <= kMaxArity ? s_CallDefinitions[arity] : nullptr;
}

script::Class* EventCallbackDefinition(int arity)
{
    return arity >= 1 && arity <= kMaxArity ? s_CallbackDefinitions[arity] : nullptr;
}

script::Class* EventCallbackClass(script::Class* const* arguments, int count)
{
    if (count < 1 || count > kMaxArity)
        return nullptr;
    return script::ClassInflate(s_CallbackDefinitions[count], arguments, count);
}

script::Class* EventCallClass(script::Class* const* arguments, int count)
{
    if (count < 1 || count > kMaxArity)
        return nullptr;
    return script::ClassInflate(s_CallDefinitions[count], arguments, count);
}

script::Class* detail::InflateTypedEvent(script::Class* const* arguments, int count, script::detail::FactoryFn factory)
{
    script::Class* k = InflateEvent(arguments, count, factory);
    if (k == nullptr)
        script::RaiseArgument("The types are no arguments of an engine event.", "T");
    return k;
}

void detail::CheckTypedFactory(script::Class* eventClass)
{
    std::lock_guard<std::mutex> lock(s_ErasedMutex);
    if (std::find(s_ErasedEvents.begin(), s_ErasedEvents.end(), eventClass) != s_ErasedEvents.end())
        script::RaiseInvalidOperation("The event class was made before its C++ type asked for it.");
}

// ---------------------------------------------------------------------------
// EventCallCore

EventCallCore* EventCallCore::New(script::Class* callClass, script::Object* target, script::Method* method)
{
    CheckTargetAndMethod(target, method);
    int arity = 0;
    if (InstanceOf(callClass, s_CallDefinitions, &arity) == nullptr)
        script::RaiseArgument("Not an event call class.", "callClass");
    auto* call = static_cast<EventCallCore*>(script::ObjectNewOrRaise(callClass));
    script::Class* callbackClass = call->CallbackClass();
    script::Delegate* callback = script::DelegateCreate(callbackClass, target, method);
    if (script::ObjectGetClass(callback) != callbackClass)
        script::RaiseInvalidCast(script::ObjectGetClass(callback), callbackClass);
    call->add_Delegate(callback);
    return call;
}

EventCallCore* EventCallCore::New(script::Class* callClass, script::Delegate* callback)
{
    int arity = 0;
    if (InstanceOf(callClass, s_CallDefinitions, &arity) == nullptr)
        script::RaiseArgument("Not an event call class.", "callClass");
    auto* call = static_cast<EventCallCore*>(script::ObjectNewOrRaise(callClass));
    call->add_Delegate(callback);
    return call;
}

int EventCallCore::Arity()
{
    int arity = 0;
    InstanceOf(script::ObjectGetClass(this), s_CallDefinitions, &arity);
    return arity;
}

script::Class* EventCallCore::ArgumentClass(int index)
{
    int arity = 0;
    return script::ClassGetGenericArgument(InstanceOf(script::ObjectGetClass(this), s_CallDefinitions, &arity), index);
}

script::Class* EventCallCore::CallbackClass()
{
    int arity = 0;
    script::Class* k = InstanceOf(script::ObjectGetClass(this), s_CallDefinitions, &arity);
    script::Class* arguments[kMaxArity] = {};
    for (int i = 0; i < arity; ++i)
        arguments[i] = script::ClassGetGenericArgument(k, i);
    return EventCallbackClass(arguments, arity);
}

void EventCallCore::add_Delegate(script::Delegate* value)
{
    ChangeCallback(this, [value](script::Delegate* d) { return script::DelegateCombine(d, value); });
}

void EventCallCore::remove_Delegate(script::Delegate* value)
{
    ChangeCallback(this, [value](script::Delegate* d) { return script::DelegateRemove(d, value); });
}

void EventCallCore::Invoke(script::ArrayOf<script::Object*> args)
{
    if (args.Get() == nullptr)
        script::RaiseNullReference("");
    int arity = 0;
    script::Class* k = InstanceOf(script::ObjectGetClass(this), s_CallDefinitions, &arity);
    if (args.Length() != arity)
        script::RaiseArgument("The number of event arguments does not match the listener's parameter count.", nullptr);
    script::Class* types[kMaxArity] = {};
    for (int i = 0; i < arity; ++i)
    {
        types[i] = script::ClassGetGenericArgument(k, i);
        CheckArgumentType(args[i], types[i]);
    }
    script::Delegate* d = __atomic_load_n(&m_Delegate, __ATOMIC_ACQUIRE);
    if (!CanInvokeTarget(d))
        return;
    void* argv[kMaxArity] = {};
    for (int i = 0; i < arity; ++i)
    {
        script::Object* element = args[i];
        if (!script::ClassIsValueType(types[i]))
        {
            argv[i] = element;
            continue;
        }
        // Unboxing takes a boxed value of exactly the parameter's type.
        if (element == nullptr)
            script::RaiseNullReference("");
        if (script::ObjectGetClass(element) != types[i])
            script::RaiseInvalidCast(script::ObjectGetClass(element), types[i]);
        argv[i] = script::Unbox(element);
    }
    // The callback's members straight, as its Invoke would call them (without
    // looking Invoke up by name each time).
    auto run = [&argv](script::Delegate* member) {
        if (member->m_Method == nullptr)
            script::RaiseNotSupported("An event callback calls a bound method only.");
        script::Object* exception = nullptr;
        script::MethodInvokeOnObject(member->m_Method, member->m_Target, argv, &exception);
        if (exception != nullptr)
            script::Raise(exception);
    };
    if (d->m_InvocationList == nullptr)
    {
        run(d);
        return;
    }
    script::ArrayOf<script::Delegate*> members(d->m_InvocationList);
    for (int32_t i = 0; i < members.Length(); ++i)
        run(members[i]);
}

bool EventCallCore::MatchesTarget(script::Object* target, script::Method* method)
{
    script::Delegate* d = __atomic_load_n(&m_Delegate, __ATOMIC_ACQUIRE);
    if (d == nullptr)
        script::RaiseNullReference("");
    return d->m_Target == target && d->m_Method == method;
}

// ---------------------------------------------------------------------------
// ScriptEventCore

ScriptEventCore* ScriptEventCore::Create(script::Class* eventClass)
{
    int arity = 0;
    if (InstanceOf(eventClass, s_EventDefinitions, &arity) == nullptr)
        script::RaiseArgument("Not an engine event class.", "eventClass");
    auto* e = static_cast<ScriptEventCore*>(script::ObjectNewOrRaise(eventClass));
    e->ConstructArguments();
    e->SerializedEventBase::Construct();
    return e;
}

void ScriptEventCore::ConstructArguments()
{
    m_InvokeArray = script::ArrayOf<script::Object*>::New(Arity());
}

int ScriptEventCore::Arity()
{
    int arity = 0;
    InstanceOf(script::ObjectGetClass(this), s_EventDefinitions, &arity);
    return arity;
}

script::Class* ScriptEventCore::ArgumentClass(int index)
{
    int arity = 0;
    return script::ClassGetGenericArgument(InstanceOf(script::ObjectGetClass(this), s_EventDefinitions, &arity), index);
}

script::Class* ScriptEventCore::CallbackClass()
{
    int arity = 0;
    script::Class* k = InstanceOf(script::ObjectGetClass(this), s_EventDefinitions, &arity);
    script::Class* arguments[kMaxArity] = {};
    for (int i = 0; i < arity; ++i)
        arguments[i] = script::ClassGetGenericArgument(k, i);
    return EventCallbackClass(arguments, arity);
}

script::Class* ScriptEventCore::CallClass()
{
    int arity = 0;
    script::Class* k = InstanceOf(script::ObjectGetClass(this), s_EventDefinitions, &arity);
    script::Class* arguments[kMaxArity] = {};
    for (int i = 0; i < arity; ++i)
        arguments[i] = script::ClassGetGenericArgument(k, i);
    return EventCallClass(arguments, arity);
}

void ScriptEventCore::AddListener(script::Delegate* callback)
{
    AddRuntimeCall(CreateCall(callback));
}

void ScriptEventCore::RemoveListener(script::Delegate* callback)
{
    SerializedEventBase::RemoveListener(callback != nullptr ? callback->m_Target : nullptr,
                                        ZazavEngineInternal::DelegateUtility::GetMethod(callback));
}

script::Method* ScriptEventCore::FindMethod(script::String* name, script::Object* target)
{
    int arity = 0;
    script::Class* k = InstanceOf(script::ObjectGetClass(this), s_EventDefinitions, &arity);
    script::Class* types[kMaxArity] = {};
    for (int i = 0; i < arity; ++i)
        types[i] = script::ClassGetGenericArgument(k, i);
    return FindCompatibleMethod(target, name, types, arity);
}

EventCallCore* ScriptEventCore::CreateCall(script::Object* target, script::Method* method)
{
    return EventCallCore::New(CallClass(), target, method);
}

EventCallCore* ScriptEventCore::CreateCall(script::Delegate* callback)
{
    return EventCallCore::New(CallClass(), callback);
}

// ---------------------------------------------------------------------------
// Registration

void RegisterTypedEventClasses(script::ImageBuilder& image)
{
    {
        std::lock_guard<std::mutex> lock(s_ErasedMutex);
        s_ErasedEvents.clear();
    }
    static constexpr const char* kCallbackNames[] = {"", "EventCallback`1", "EventCallback`2", "EventCallback`3",
                                                     "EventCallback`4"};
    static constexpr const char* kCallNames[] = {"", "EventCall`1", "EventCall`2", "EventCall`3", "EventCall`4"};
    static constexpr const char* kEventNames[] = {"", "ScriptEvent`1", "ScriptEvent`2", "ScriptEvent`3",
                                                  "ScriptEvent`4"};
    static constexpr script::detail::InstantiatorFn kCallbackInstantiators[] = {
        nullptr, &InstantiateCallback<1>, &InstantiateCallback<2>, &InstantiateCallback<3>, &InstantiateCallback<4>};
    static constexpr script::detail::InstantiatorFn kCallInstantiators[] = {
        nullptr, &InstantiateCall<1>, &InstantiateCall<2>, &InstantiateCall<3>, &InstantiateCall<4>};
    static constexpr script::detail::InstantiatorFn kEventInstantiators[] = {
        nullptr, &InstantiateEvent<1>, &InstantiateEvent<2>, &InstantiateEvent<3>, &InstantiateEvent<4>};
    for (int n = 1; n <= kMaxArity; ++n)
        s_CallbackDefinitions[n] = image.Class("ZazavEngine.Events", kCallbackNames[n])
                                       .Parent(script::detail::CorlibClass("System", "MulticastDelegate"))
                                       .Sealed()
                                       .Generic()
                                       .Instantiator(kCallbackInstantiators[n])
                                       .Get();
    for (int n = 1; n <= kMaxArity; ++n)
    {
        script::ClassBuilder b = image.Class("ZazavEngine.Events", kCallNames[n])
                                     .Parent<InvokableCallBase>()
                                     .Generic()
                                     .Instantiator(kCallInstantiators[n]);
        b.VirtualMethod("Invoke", &EventCallCore::Invoke);
        s_CallDefinitions[n] = b.Get();
    }
    for (int n = 1; n <= kMaxArity; ++n)
    {
        script::ClassBuilder b = image.Class("ZazavEngine.Events", kEventNames[n])
                                     .Parent<SerializedEventBase>()
                                     .Serializable()
                                     .Generic()
                                     .Instantiator(kEventInstantiators[n]);
        s_EventDefinitions[n] = b.Get();
        EventMembers(b);
    }
}
} // namespace ZazavEngine::Events
