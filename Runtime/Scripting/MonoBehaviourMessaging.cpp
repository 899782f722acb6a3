/*
 * Calls a script's managed methods from native code by two routes. One takes a managed value, fits
 * it to the method's single parameter and falls back to a reflection call when it can't. The other
 * takes an engine message, finds the method through the script cache's slot for it and builds the
 * argument from the message's data type. Both log a raised exception against the behaviour, and
 * both turn the result of a coroutine method into a running coroutine. Starting a coroutine by
 * name or from an enumerator first requires an active game object. Registration installs the
 * message route as MonoBehaviour's fallback handler.
 */
#include "Runtime/Scripting/MonoBehaviourMessaging.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Coroutine.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Physics/PhysicsInterface.h"
#include "Runtime/Physics2D/Physics2DInterface.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"

namespace
{
// ECMA-335 element type codes of parameters.
enum : int
{
    kTypeBoolean = 2,
    kTypeI4 = 8,
    kTypeR4 = 12,
    kTypeR8 = 13,
    kTypeString = 14,
    kTypeValueType = 17,
    kTypeClass = 18,
    kTypeObject = 28,
};

// A null class gives 0, which equals none of the codes above, so the comparisons in MakeArgument
// simply fail for it.
int ClassTypeCode(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingTypeGetKind(ScriptingClassGetType(klass)) : 0;
}

// Keeps null out of the "%s" arguments below, where it would be undefined behaviour.
const char* NameOr(const char* text, const char* fallback)
{
    return text != nullptr ? text : fallback;
}

// The single argument for a parameter, or false when the value does not fit.
// Converted numbers live in *scratch, which outlives the call.
bool MakeArgument(ScriptingMethodPtr method, ScriptingObjectPtr value, void** argument, double* scratch)
{
    // Reads parameter 0 unconditionally, so the method must have a parameter;
    // CallMethodWithArgument calls this only for a count of exactly 1 and a non-null value.
    ScriptingTypePtr parameter = ScriptingMethodGetArgumentType(method, 0);
    int code = ScriptingTypeGetKind(parameter);
    ScriptingClassPtr valueClass = ScriptingObjectGetClass(value);
    int valueCode = ClassTypeCode(valueClass);
    // The range covers the primitive codes 2 to 13, including those the enum leaves out. Every
    // path inside returns, so a primitive parameter never reaches the switch below.
    if (code >= kTypeBoolean && code <= kTypeR8)
    {
        // With equal codes no conversion is needed: the argument points at the unboxed value
        // itself and scratch stays unused.
        if (valueCode == code && ScriptingClassIsValueType(valueClass))
        {
            *argument = ScriptingUnbox(value);
            return true;
        }
        // Widens the boxed value to double, which holds every int and float exactly, so a loss can
        // arise only when narrowing to the parameter's type.
        auto number = [&](double* out)
        {
            const void* raw = ScriptingUnbox(value);
            if (valueCode == kTypeR4)
                *out = *static_cast<const float*>(raw);
            else if (valueCode == kTypeR8)
                *out = *static_cast<const double*>(raw);
            else if (valueCode == kTypeI4)
                *out = *static_cast<const int32_t*>(raw);
            else
                return false;
            return true;
        };
        double d = 0.0;
        // Only int, float and double convert into one another. A bool or a 64-bit integer
        // parameter given an int, for example, is refused here and goes to the caller's reflection
        // call.
        bool accepted = (code == kTypeR8 && (valueCode == kTypeR4 || valueCode == kTypeI4)) ||
                        (code == kTypeR4 && (valueCode == kTypeR8 || valueCode == kTypeI4)) ||
                        (code == kTypeI4 && (valueCode == kTypeR8 || valueCode == kTypeR4));
        // The pair is tested first, so number() unboxes only values already known to be an int,
        // float or double.
        if (!accepted || !number(&d))
            return false;
        // The invoke reads the argument through a pointer at the parameter's own width, so scratch
        // must hold that type's bytes, not always a double. An int 7 for a float parameter is
        // stored as the four bytes of 7.0f at the start of scratch.
        if (code == kTypeR8)
            std::memcpy(scratch, &d, sizeof d);
        else if (code == kTypeR4)
        {
            float f = float(d);
            std::memcpy(scratch, &f, sizeof f);
        }
        else
        {
            int32_t i = ConvertToInt32Saturated(d);
            std::memcpy(scratch, &i, sizeof i);
        }
        *argument = scratch;
        return true;
    }
    switch (code)
    {
    case kTypeString:
        if (valueCode != kTypeString)
            return false;
        *argument = value;
        return true;
    // An object parameter takes any value as it is; a boxed number stays boxed.
    case kTypeObject:
        *argument = value;
        return true;
    // Structs and enums must match the parameter's class exactly, since the callee reads the raw
    // unboxed bytes by that layout.
    case kTypeValueType:
        if (valueClass == nullptr || valueClass != ScriptingClassFromType(parameter))
            return false;
        *argument = ScriptingUnbox(value);
        return true;
    // Derived classes are accepted, and the reference is passed without unboxing.
    case kTypeClass:
        if (!ScriptingClassIsSubclassOf(valueClass, ScriptingClassFromType(parameter)))
            return false;
        *argument = value;
        return true;
    // Other kinds, such as arrays and generic instances, are left to the reflection call.
    default:
        return false;
    }
}

// clang-format off
const char kFailedToCall[] = "Failed to call function %s of class %s\n";
const char kNoParameters[] = "Calling function %s with no parameters but the function requires %d.";
const char kOneParameter[] = "Calling function %s with 1 parameter but the function requires %d.";
// clang-format on

void LogParameterMismatch(MonoBehaviour& behaviour, ScriptingMethodPtr method, int count, bool withValue)
{
    const char* name = NameOr(ScriptingMethodGetName(method), "");
    CoreString className = behaviour.GetScriptFullClassName();
    char first[512];
    char second[512];
    std::snprintf(first, sizeof first, kFailedToCall, name, className.c_str());
    std::snprintf(second, sizeof second, withValue ? kOneParameter : kNoParameters, name, count);
    // The finished texts go in as arguments, not as the format, so a percent sign in them isn't
    // interpreted again. Names too long for the 512-byte buffers are cut off by snprintf.
    LogFormatted(kLogError, behaviour.GetInstanceID(), "%s%s", first, second);
}

// Any other result is dropped: a null, or a value from a method that isn't a coroutine method,
// gives nullptr without a log.
Coroutine* StartIfEnumerator(MonoBehaviour& behaviour, ScriptingMethodRef method, ScriptingObjectPtr result)
{
    if (result == nullptr || !IsCoroutineMethod(method))
        return nullptr;
    return CreateAndStartCoroutine(behaviour, result, method);
}
} // namespace

// Casting an out-of-range double or NaN to int is undefined in C++, so those cases are answered
// before the cast. The cast truncates toward zero: 2.9 gives 2, -2.9 gives -2, while 3e9 gives
// 2147483647.
int32_t ConvertToInt32Saturated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return int32_t(value);
}

// A null return is ambiguous: there was nothing to call, the parameters didn't fit, the method
// returned null or it raised. Callers tell the last case by *exception, which is cleared first so
// that early returns report none.
ScriptingObjectPtr CallMethodWithArgument(MonoBehaviour& behaviour, ScriptingMethodRef method, ScriptingObjectPtr value,
                                          ScriptingObjectPtr* exception)
{
    *exception = nullptr;
    ScriptingObjectPtr instance = behaviour.GetInstance();
    if (instance == nullptr || method.method == nullptr)
        return nullptr;
    int count = ScriptingMethodGetArgumentCount(method.method);
    // A method without parameters is called even when a value was given; the value is ignored.
    if (count == 0)
        return ScriptingMethodInvoke(method.method, instance, nullptr, exception);
    // A one-parameter method without a value, and any method with two or more, is logged and not
    // called. With a value and two parameters the text says "with 1 parameter but the function
    // requires 2".
    if (value == nullptr || count >= 2)
    {
        LogParameterMismatch(behaviour, method.method, count, value != nullptr);
        return nullptr;
    }
    void* argument = nullptr;
    double scratch = 0.0;
    if (MakeArgument(method.method, value, &argument, &scratch))
        return ScriptingMethodInvoke(method.method, instance, &argument, exception);

    // The managed side finds the member by reflection and converts.
    ScriptingMethodPtr invokeMember = GetCommonScriptingClasses().setupCoroutineInvokeMember;
    if (invokeMember == nullptr)
        return nullptr;
    // The helper is invoked without a target, so the instance travels as its first argument,
    // followed by the method's name and the unconverted value.
    void* arguments[3] = {instance, ScriptingStringNew(ScriptingMethodGetName(method.method)), value};
    return ScriptingMethodInvoke(invokeMember, nullptr, arguments, exception);
}

Coroutine* CallMessageMethod(MonoBehaviour& behaviour, ScriptingMethodRef method, ScriptingObjectPtr value)
{
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = CallMethodWithArgument(behaviour, method, value, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, behaviour.GetInstanceID());
        return nullptr;
    }
    // The returned coroutine is null for an ordinary method too, so null doesn't mean that the
    // call failed.
    return StartIfEnumerator(behaviour, method, result);
}

Coroutine* CreateAndStartCoroutine(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator, ScriptingMethodRef method)
{
    return StartCoroutineRecord(&behaviour, enumerator, method, nullptr);
}

Coroutine* StartCoroutineByName(MonoBehaviour& behaviour, const char* methodName, ScriptingObjectPtr value)
{
    const char* name = NameOr(methodName, "");
    GameObject* go = behaviour.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
    {
        LogFormatted(kLogError, behaviour.GetInstanceID(),
                     "Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name,
                     behaviour.GetName());
        return nullptr;
    }
    ScriptingMethodRef method = GetScriptMethodCached(behaviour.ScriptCacheClass(), name);
    if (method.method == nullptr)
    {
        LogFormatted(kLogError, behaviour.GetInstanceID(), "Coroutine '%s' couldn't be started!", name);
        return nullptr;
    }
    // The named method runs even if it isn't a coroutine method; the answer is then null.
    return CallMessageMethod(behaviour, method, value);
}

ScriptingObjectPtr StartCoroutineFromEnumerator(MonoBehaviour& behaviour, ScriptingObjectPtr enumerator)
{
    GameObject* go = behaviour.GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
    {
        LogFormatted(kLogError, behaviour.GetInstanceID(),
                     "Coroutine couldn't be started because the the game object '%s' is inactive!",
                     behaviour.GetName());
        return nullptr;
    }
    // The enumerator already exists, so no method is involved and an empty reference is passed.
    Coroutine* coroutine = CreateAndStartCoroutine(behaviour, enumerator, ScriptingMethodRef());
    return coroutine != nullptr ? WrapCoroutine(coroutine) : nullptr;
}

// ---------------------------------------------------------------------------
// Engine messages

namespace
{
// The script cache's slot of a message: its place in the message list.
int MessageSlot(int messageIndex)
{
    MessageList* list = MessageList::Get();
    if (list == nullptr)
        return -1;
    int k = 0;
    for (MessageList::Node* n = list->First(); n != list->End(); n = n->next, ++k)
        if (n->record->messageId == messageIndex)
            return kBuiltinMessageSlotCount + k;
    return -1;
}

bool Skips(MonoBehaviour& behaviour)
{
    return behaviour.GetInstance() == nullptr || behaviour.IsStateMachineBehaviour();
}
} // namespace

// Tells only that the script has a method for the message. HandleEngineMessage may still decline,
// for a state machine behaviour or a disabled script.
bool CanHandleEngineMessage(Object* receiver, int messageIndex, MessageData&)
{
    auto& behaviour = static_cast<MonoBehaviour&>(*receiver);
    return behaviour.GetInstance() != nullptr && behaviour.GetMethod(MessageSlot(messageIndex)).method != nullptr;
}

void HandleEngineMessage(Object* receiver, int messageIndex, MessageData& data)
{
    auto& behaviour = static_cast<MonoBehaviour&>(*receiver);
    if (Skips(behaviour))
        return;
    ScriptingMethodRef method = behaviour.GetMethod(MessageSlot(messageIndex));
    if (method.method == nullptr)
        return;
    const MessageHandler::MessageEntry& entry = GetMessageHandler().GetMessageEntry(messageIndex);
    // Disabled behaviours miss only messages carrying this option; the others still reach them.
    if ((entry.options & kSkipDisabledScripts) != 0 && !behaviour.GetEnabled())
        return;

    // The argument by the data's type: none, a number (int and bool in the
    // data word, a float in its low 32 bits), a managed object, an engine
    // object as its wrapper, a 3D collision as the physics module's managed
    // Collision. 2D collisions wait for the 2D module: no argument.
    ScriptingObjectPtr instance = behaviour.GetInstance();
    int count = ScriptingMethodGetArgumentCount(method.method);
    void* argument = nullptr;
    // Value-type arguments are passed by address, so these locals sit at function scope to stay
    // alive until the invoke.
    int32_t intValue = 0;
    uint8_t boolValue = 0;
    float floatValue = 0.0f;
    const TypeRecord* type = data.type;
    if (count >= 1 && type != nullptr)
    {
        if (type == TypeOf<int>())
        {
            intValue = int32_t(data.data);
            argument = &intValue;
        }
        else if (type == TypeOf<bool>())
        {
            boolValue = data.data != 0 ? 1 : 0;
            argument = &boolValue;
        }
        else if (type == TypeOf<float>())
        {
            // Reinterprets the low 32 bits instead of converting the number: 0x3F800000 arrives as
            // 1.0f.
            uint32_t bits = uint32_t(uint64_t(data.data));
            std::memcpy(&floatValue, &bits, sizeof floatValue);
            argument = &floatValue;
        }
        else if (type == TypeOf<MonoObject>())
        {
            auto object = reinterpret_cast<ScriptingObjectPtr>(data.data);
            ScriptingClassPtr expected = ScriptingClassFromType(ScriptingMethodGetArgumentType(method.method, 0));
            ScriptingClassPtr given = ScriptingObjectGetClass(object);
            // A null object skips the class check and is passed as null. A mismatch is logged and
            // the method isn't called.
            if (object != nullptr && !ScriptingClassIsSubclassOf(given, expected))
            {
                LogFormatted(kLogError, behaviour.GetInstanceID(),
                             "%s couldn't be called because the expected parameter %s doesn't match %s.",
                             NameOr(ScriptingMethodGetName(method.method), ""),
                             NameOr(ScriptingClassGetName(expected), ""), NameOr(ScriptingClassGetName(given), ""));
                return;
            }
            argument = object;
        }
        else if (type == TypeOf<Collision2D>())
        {
            // Without the module's interface the argument is null, and the method is still called;
            // the 3D branch below behaves alike.
            IPhysics2D* physics2D = GetIPhysics2D();
            argument = physics2D != nullptr ? static_cast<ScriptingObjectPtr>(physics2D->CreateCollision2DObject(
                                                  *data.GetPointer<Collision2D>()))
                                            : nullptr;
        }
        else if (type == TypeOf<Collision>())
        {
            IPhysics* physics = GetIPhysics();
            argument = physics != nullptr ? static_cast<ScriptingObjectPtr>(
                                                physics->ConvertCollision(*data.GetPointer<Collision>()))
                                          : nullptr;
        }
        else if (type->typeIndexCount != 0 && IsDerivedFrom(type, TypeOf<Object>()))
            argument = ScriptingWrapperFor(data.GetPointer<Object>());
    }
    void* arguments[1] = {argument};
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result =
        ScriptingMethodInvoke(method.method, instance, count >= 1 ? arguments : nullptr, &exception);
    if (exception != nullptr)
    {
        LogScriptingException(exception, behaviour.GetInstanceID());
        return;
    }
    StartIfEnumerator(behaviour, method, result);
}

void RegisterMonoBehaviourMessageHandler()
{
    MessageHandler& handler = GetMessageHandler();
    // A non-zero class count is taken as the sign that the tables were already resolved; it is
    // read before registering, so the new entry can't affect it.
    bool resolved = handler.GetClassCount() != 0;
    handler.RegisterFallback(TypeOf<MonoBehaviour>(), &HandleEngineMessage, &CanHandleEngineMessage);
    // Registered after the tables were resolved: resolve again, so the
    // messages scripts receive get their bits for this class.
    if (resolved)
        handler.ResolveCallbacks();
}
