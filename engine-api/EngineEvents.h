#pragma once

// Typed engine events: ZazavEngine.Events.ScriptEvent`1..`4, their calls
// EventCall`1..`4 and callbacks EventCallback`1..`4 (generic delegates). One
// C++ type serves every instance of a family (ScriptEventCore, EventCallCore);
// the type arguments are read from the instance's class at run time.
//
// C++ components declare an event as a subclass of a typed event and invoke it
// with plain values, e.g.
//   class SliderEvent : public Events::ScriptEvent<float> {};
//   image.Class<SliderEvent>("ZazavEngine.UI", "Slider/SliderEvent")
//       .Parent(Events::ScriptEvent<float>::EventClass()).Serializable();
//   m_OnValueChanged = Events::NewEvent<SliderEvent>();
//   m_OnValueChanged->Invoke(0.5f);   // boxes the float
//
// The zero-argument forms are the classes of SerializedEvent.h; the aliases at
// the end give both families one set of names.

#include <cstdint>
#include <type_traits>

#include "engine-api/SerializedEvent.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngine::Events
{
// The generic definitions (null before the engine image is registered).
script::Class* ScriptEventDefinition(int arity);
script::Class* EventCallDefinition(int arity);
script::Class* EventCallbackDefinition(int arity);

// The instances for these type arguments (1 to 4 of them), or null.
script::Class* EventCallbackClass(script::Class* const* arguments, int count);
script::Class* EventCallClass(script::Class* const* arguments, int count);

// A call of a typed callback: checks count and types, skips destroyed
// targets, unboxes value types. The callback field changes only through
// compare-and-exchange loops.
class EventCallCore : public InvokableCallBase
{
public:
    script::Delegate* m_Delegate = nullptr;

    // callClass: an EventCall`N instance. The target, then the method, must
    // be set (ArgumentNullException); the method must fit the callback.
    static EventCallCore* New(script::Class* callClass, script::Object* target, script::Method* method);
    static EventCallCore* New(script::Class* callClass, script::Delegate* callback);  // null stays null

    int Arity();
    script::Class* ArgumentClass(int index);
    script::Class* CallbackClass();

    void add_Delegate(script::Delegate* value);
    void remove_Delegate(script::Delegate* value);
    void Invoke(script::ArrayOf<script::Object*> args) override;
    // Same target object and method; a null callback raises NullReferenceException.
    bool MatchesTarget(script::Object* target, script::Method* method) override;
    bool Find(script::Object* target, script::Method* method) { return MatchesTarget(target, method); }
};

// An event of N arguments; its argument array is made once and reused.
class ScriptEventCore : public SerializedEventBase
{
public:
    script::ArrayOf<script::Object*> m_InvokeArray;

    // eventClass: a ScriptEvent`N instance or a class derived from one, whose
    // C++ type derives from ScriptEventCore. Runs both constructors.
    static ScriptEventCore* Create(script::Class* eventClass);
    void ConstructArguments();  // this class's part of the constructor
    // A reader that fills an event without running its constructor leaves
    // the argument array unset: it is made at the first invocation then.
    void EnsureArguments()
    {
        if (m_InvokeArray.Get() == nullptr)
            ConstructArguments();
    }

    int Arity();
    script::Class* ArgumentClass(int index);
    script::Class* CallbackClass();
    script::Class* CallClass();

    void AddListener(script::Delegate* callback);
    void RemoveListener(script::Delegate* callback);
    // The argument array holds the (boxed) arguments already.
    void InvokeStored() { SerializedEventBase::Invoke(m_InvokeArray); }
    script::Method* FindMethod(script::String* name, script::Object* target);
    EventCallCore* CreateCall(script::Object* target, script::Method* method);
    EventCallCore* CreateCall(script::Delegate* callback);
    script::Method* FindEventDefinedMethod(script::String* name, script::Object* target) override
    {
        return FindMethod(name, target);
    }
    InvokableCallBase* CreateEventDefinedCall(script::Object* target, script::Method* method) override
    {
        return CreateCall(target, method);
    }
};

namespace detail
{
// The instance for a C++ typed event; its objects are made by factory. Raises
// InvalidOperationException in New when the runtime made the class first
// (its objects are then plain ScriptEventCore ones).
script::Class* InflateTypedEvent(script::Class* const* arguments, int count, script::detail::FactoryFn factory);
void CheckTypedFactory(script::Class* eventClass);

template <class U> script::Object* BoxArgument(U value)
{
    if constexpr (script::detail::kIsObjectPtr<U>)
        return value;
    else
        return script::Box(script::detail::ClassOfValue<U>(), &value);
}
} // namespace detail

template <class... T> class TypedScriptEvent : public ScriptEventCore
{
    static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 4, "events carry one to four arguments");

public:
    static constexpr int kArity = static_cast<int>(sizeof...(T));

    // Not named ScriptInflatedClass: subclasses would inherit it and ClassOf
    // would answer this class for them.
    static script::Class* EventClass()
    {
        // Looked up each time: the runtime forgets its classes when it stops.
        script::Class* arguments[] = {script::detail::ClassOfValue<T>()...};
        return detail::InflateTypedEvent(arguments, kArity, script::detail::FactoryFor<TypedScriptEvent>());
    }
    static TypedScriptEvent* New()
    {
        script::Class* k = EventClass();
        detail::CheckTypedFactory(k);
        return static_cast<TypedScriptEvent*>(Create(k));
    }
    // The callback class's checked delegate of method on target.
    static script::Delegate* Callback(script::Object* target, script::Method* method)
    {
        script::Class* arguments[] = {script::detail::ClassOfValue<T>()...};
        return script::DelegateCreate(EventCallbackClass(arguments, kArity), target, method);
    }

    void Invoke(T... values)
    {
        EnsureArguments();
        int32_t i = 0;
        ((m_InvokeArray[i++] = detail::BoxArgument<T>(values)), ...);
        InvokeStored();
    }
};

// A new event of a registered class E derived from a typed event.
template <class E> E* NewEvent()
{
    static_assert(std::is_base_of_v<ScriptEventCore, E>, "an engine event type");
    return static_cast<E*>(ScriptEventCore::Create(script::ClassOf<E>()));
}

namespace detail
{
template <class... T> struct EventFamily
{
    using Event = TypedScriptEvent<T...>;
    using Call = EventCallCore;
};
template <> struct EventFamily<>
{
    using Event = SerializedEvent;
    using Call = InvokableCall;
};
} // namespace detail

// One set of names for zero to four arguments.
template <class... T> using ScriptEvent = typename detail::EventFamily<T...>::Event;
template <class... T> using EventCall = typename detail::EventFamily<T...>::Call;
using ScriptEventBase = SerializedEventBase;
// The callback (delegate) class of these arguments: EventAction for none.
template <class... T> struct EventCallback
{
    static script::Class* ScriptClass()
    {
        if constexpr (sizeof...(T) == 0)
            return EventActionClass();
        else
        {
            script::Class* arguments[] = {script::detail::ClassOfValue<T>()...};
            return EventCallbackClass(arguments, static_cast<int>(sizeof...(T)));
        }
    }
};
using FixedArgumentEventCall = CachedInvokableCall;
using EventCallList = InvokableCallList;

// Adds the typed families to the engine image (after the zero-argument classes).
void RegisterTypedEventClasses(script::ImageBuilder& image);
} // namespace ZazavEngine::Events
