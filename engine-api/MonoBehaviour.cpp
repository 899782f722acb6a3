/*
 * Supports script components and their coroutines: it creates timed wait objects, steps
 * enumerators, calls script methods by name and registers all these classes with the script
 * runtime. InvokeMoveNext advances a coroutine by one step and reports through a caller-supplied
 * byte whether there is more to run. InvokeMember packs an optional value into an argument array,
 * then reflection picks a matching method, converts the arguments to the runtime's calling form
 * and runs it. Errors from that call are raised again in the caller. The Register functions
 * publish names and signatures, so a renamed string there changes what callers can find.
 */
#include "engine-api/MonoBehaviour.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine-api/Debug.h"
#include "engine-api/TimeScreen.h"
#include "platform/scriptruntime/ScriptReflection.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// A null message is passed on unchanged; how it is shown is left to Debug::Log.
void MonoBehaviour::print(script::Object* message)
{
    Debug::Log(message);
}

// Allocates the object and then runs Construct, the same function that is registered as ".ctor",
// so instances made here and by scripts get the same set-up.
WaitForSeconds* WaitForSeconds::New(float seconds)
{
    auto* w = script::New<WaitForSeconds>();
    w->Construct(seconds);
    return w;
}

// Fixes the end time once, at construction, so the wait counts from creation and not from the
// first time it is yielded. Created at 12.0 with a time of 2.5, it ends at 14.5.
void WaitForRealtimeSeconds::Construct(float time)
{
    m_EndTime = Time::get_realtimeSinceStartup() + time;
}

WaitForRealtimeSeconds* WaitForRealtimeSeconds::New(float time)
{
    auto* w = script::New<WaitForRealtimeSeconds>();
    w->Construct(time);
    return w;
}

// Compares strictly, so the wait is over at the very moment the end time is reached: with an end
// of 14.5 it still waits at 14.4 but not at 14.5. A zero or negative time is therefore over at the
// first query.
bool WaitForRealtimeSeconds::get_keepWaiting()
{
    return Time::get_realtimeSinceStartup() < m_EndTime;
}

// Both checks come before MoveNext, so a bad call never advances the enumerator. The result is
// written as a single byte, and the caller's storage needs no more than that.
void SetupCoroutine::InvokeMoveNext(script::IEnumerator enumerator, void* returnValueAddress)
{
    if (returnValueAddress == nullptr)
        script::RaiseArgument("The address for the step's result must not be zero.", "returnValueAddress");
    if (!enumerator)
        script::RaiseNullReference(nullptr);
    *static_cast<uint8_t*>(returnValueAddress) = enumerator.MoveNext() ? 1 : 0;
}

namespace
{
// The sum is 0x100 + 0x20 + 0x10 + 0x4 = 0x134.
constexpr uint32_t kInvokeMemberFlags = 0x134; // InvokeMethod | NonPublic | Public | Instance

// Whether an argument can be passed to a parameter of that type as it is.
bool Accepts(script::Type* parameter, script::Object* argument)
{
    // By-reference parameters are refused because the arguments are passed as plain objects, with
    // no variable to write back to.
    if (script::TypeIsByRef(parameter))
        return false;
    script::Class* klass = script::ClassFromType(parameter);
    // Null has no class to test, so the parameter decides: null fits a String parameter but not an
    // Int32 one. This also keeps null away from the Unbox call in InvokeMemberByReflection.
    if (argument == nullptr)
        return !script::ClassIsValueType(klass);
    return script::ClassIsAssignableFrom(klass, script::ObjectGetClass(argument));
}

// The default binder's choice, simplified: the first instance method of that
// name, from the object's own class towards its bases, whose parameters take
// the arguments without conversion.
script::Method* FindMember(script::Class* klass, const char* name, script::Array* args)
{
    // A null args array arrives here when the call has no arguments.
    int32_t count = script::ArrayLength(args);
    // Starting at the object's own class lets a derived method win over a base method of the same
    // name. Bases are still searched when nothing in the derived class fits.
    for (script::Class* k = klass; k != nullptr; k = script::ClassGetParent(k))
    {
        for (int i = 0; i < script::ClassGetMethodCount(k); ++i)
        {
            // Within a class the lowest index wins, not the closest type: if Foo(Object) comes
            // before Foo(String), a string argument goes to Foo(Object).
            script::Method* m = script::ClassGetMethod(k, i);
            if (std::strcmp(script::MethodGetName(m), name) != 0 || !script::MethodIsInstance(m) ||
                script::MethodIsGeneric(m) || script::MethodGetArgumentCount(m) != count)
                continue;
            // With no arguments the loop below does not run, so matching on name and count is
            // enough.
            bool fits = true;
            for (int32_t a = 0; a < count && fits; ++a)
                fits = Accepts(script::MethodGetArgumentType(m, a), script::ArrayGetReference(args, a));
            if (fits)
                return m;
        }
    }
    return nullptr;
}

script::Object* InvokeMemberByReflection(script::Class* klass, script::String* name, uint32_t flags,
                                         script::Object* target, script::Array* args)
{
    (void)flags; // instance methods of every visibility, as 0x134 asks
    if (name == nullptr)
        script::RaiseArgumentNull("name");
    char* utf8 = script::StringToCString(name);
    // The name is copied into a string first because the C string is freed on the next line, while
    // the text is needed for both the search and the error message.
    std::string member = utf8 != nullptr ? utf8 : "";
    std::free(utf8);
    script::Method* method = FindMember(klass, member.c_str(), args);
    if (method == nullptr)
    {
        char* className = script::ClassGetFullName(klass);
        std::string text = std::string("Method '") + (className != nullptr ? className : "") + "." + member +
                           "' not found.";
        // Freed before raising, since control does not come back here afterwards; the message
        // already holds its own copy.
        std::free(className);
        script::RaiseCorlib("System", "MissingMethodException", text.c_str());
    }
    int32_t count = script::ArrayLength(args);
    // The loop fills one slot per argument, so count must stay within kMaxInvokeArguments.
    // InvokeMember passes none or one.
    void* argv[script::kMaxInvokeArguments] = {};
    for (int32_t a = 0; a < count; ++a)
    {
        script::Object* value = script::ArrayGetReference(args, a);
        script::Class* parameter = script::ClassFromType(script::MethodGetArgumentType(method, a));
        // The invoke call takes a pointer to the raw data for a value type and the object itself
        // for a reference type. The parameter's type decides, not the argument's: a boxed Int32
        // given to an Object parameter stays boxed.
        argv[a] = script::ClassIsValueType(parameter) ? script::Unbox(value) : static_cast<void*>(value);
    }
    // The script's exception comes back through this variable instead of unwinding through the
    // call, and the same object is then raised without a wrapper.
    script::Object* exception = nullptr;
    script::Object* result = script::MethodInvokeOnObject(method, target, argv, &exception);
    if (exception != nullptr)
        script::Raise(exception);
    return result;
}
} // namespace

script::Object* SetupCoroutine::InvokeMember(script::Object* behaviour, script::String* name, script::Object* variable)
{
    // Null means "no argument", so a null variable matches only methods without parameters; a
    // one-parameter method is not called with null.
    script::Array* args = nullptr;
    if (variable != nullptr)
    {
        args = script::ArrayNew(script::ClassFromName(script::GetCorlib(), "System", "Object"), 1);
        script::ArraySetReference(args, 0, variable);
    }
    if (behaviour == nullptr)
        script::RaiseNullReference(nullptr);
    return InvokeMemberByReflection(script::ObjectGetClass(behaviour), name, kInvokeMemberFlags, behaviour, args);
}

void RegisterMonoBehaviour(script::ImageBuilder& image)
{
    using M = MonoBehaviour;
    // Overloaded members need the casts to select one C++ function each, and the overloads then
    // share one script name.
    image.Class<M>("ZazavEngine", "MonoBehaviour")
        .Parent<Behaviour>()
        .Method("Invoke", &M::Invoke)
        .Method("InvokeRepeating", &M::InvokeRepeating)
        .Method("CancelInvoke", static_cast<void (M::*)()>(&M::CancelInvoke))
        .Method("CancelInvoke", static_cast<void (M::*)(script::String*)>(&M::CancelInvoke))
        .Method("IsInvoking", static_cast<bool (M::*)()>(&M::IsInvoking))
        .Method("IsInvoking", static_cast<bool (M::*)(script::String*)>(&M::IsInvoking))
        .Method("StartCoroutine", static_cast<Coroutine* (M::*)(script::IEnumerator)>(&M::StartCoroutine))
        .Method("StartCoroutine_Auto", &M::StartCoroutine_Auto)
        .Method("StartCoroutine", static_cast<Coroutine* (M::*)(script::String*, script::Object*)>(&M::StartCoroutine))
        .Method("StartCoroutine", static_cast<Coroutine* (M::*)(script::String*)>(&M::StartCoroutine))
        .Method("StopCoroutine", static_cast<void (M::*)(script::String*)>(&M::StopCoroutine))
        .Method("StopCoroutine", static_cast<void (M::*)(script::IEnumerator)>(&M::StopCoroutine))
        .Method("StopCoroutine", static_cast<void (M::*)(Coroutine*)>(&M::StopCoroutine))
        .Method("StopAllCoroutines", &M::StopAllCoroutines)
        .Property("useGUILayout", &M::get_useGUILayout, &M::set_useGUILayout)
        .Method("print", &M::print);
}

void RegisterYieldInstructions(script::ImageBuilder& image)
{
    // The special-name flags mark these methods as constructors to the runtime, together with the
    // reserved name ".ctor".
    constexpr uint32_t kCtor =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    image.Class<YieldInstruction>("ZazavEngine", "YieldInstruction");
    image.Class<WaitForEndOfFrame>("ZazavEngine", "WaitForEndOfFrame").Parent<YieldInstruction>().Sealed();
    image.Class<WaitForFixedUpdate>("ZazavEngine", "WaitForFixedUpdate").Parent<YieldInstruction>().Sealed();
    image.Class<WaitForSeconds>("ZazavEngine", "WaitForSeconds")
        .Parent<YieldInstruction>()
        .Sealed()
        .Field("m_Seconds", &WaitForSeconds::m_Seconds, script::kFieldPrivate)
        .Method(".ctor", &WaitForSeconds::Construct, kCtor);
    using W = WaitForRealtimeSeconds;
    // Derives from KeepWaitingInstruction, not YieldInstruction, and registers get_keepWaiting as
    // virtual so that a call through the base reaches this class's time check.
    image.Class<W>("ZazavEngine", "WaitForRealtimeSeconds")
        .Parent<KeepWaitingInstruction>()
        .Field("m_EndTime", &W::m_EndTime, script::kFieldPrivate)
        .Method(".ctor", &W::Construct, kCtor)
        .VirtualMethod("get_keepWaiting", &W::get_keepWaiting,
                       script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName);
}

void RegisterSetupCoroutine(script::ImageBuilder& image)
{
    image.Class<SetupCoroutine>("ZazavEngine", "SetupCoroutine")
        .Sealed()
        .Method("InvokeMoveNext", &SetupCoroutine::InvokeMoveNext)
        .Method("InvokeMember", &SetupCoroutine::InvokeMember);
}
} // namespace ZazavEngine
