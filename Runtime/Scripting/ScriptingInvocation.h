#pragma once

// Calls from native code into managed methods. An invocation is built on the
// caller's stack: the method, a target and up to twelve arguments. A managed
// exception never reaches the caller: it is logged (with the instance id of
// the engine object concerned) and the call answers null.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

enum ScriptingArgumentKind : int32_t
{
    kScriptingArgBoolean = 0,
    kScriptingArgInt = 1,
    kScriptingArgFloat = 2,
    kScriptingArgString = 4,
    kScriptingArgObject = 5,
    kScriptingArgStruct = 6,
    kScriptingArgArray = 7,
    kScriptingArgEnum = 8,
    kScriptingArgInt64 = 9,
    kScriptingArgIntPtr = 10,
    kScriptingArgOut = 12,
};

class ScriptingArguments
{
public:
    enum
    {
        kMaxArguments = 12
    };

    ScriptingArguments() { Clear(); }
    // Arguments are passed by address: the record must not be copied while
    // it holds value arguments.
    ScriptingArguments(const ScriptingArguments&) = delete;
    ScriptingArguments& operator=(const ScriptingArguments&) = delete;

    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    // A new managed string from zero-terminated text, also returned.
    ScriptingStringPtr AddString(const char* utf8);
    void AddString(ScriptingStringPtr string);
    void AddObject(ScriptingObjectPtr object);
    // A value-type value passed by reference: the caller's address.
    void AddStruct(void* value);
    void AddArray(ScriptingArrayPtr array);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(void* value);
    // The address that receives an out or ref result (a managed reference).
    void AddOutArgument(void* address);

    int Count() const { return m_Count; }
    int32_t KindAt(int index) const { return m_Kinds[index]; }
    void** InvokeArguments() { return m_Arguments; }
    void Clear() { m_Count = 0; }

protected:
    union Value
    {
        uint8_t boolean;
        int32_t int32;
        float float32;
        int64_t int64;
        void* pointer;
    };
    bool HasRoom() const;
    Value* NextValue(int32_t kind);
    void Append(int32_t kind, void* argument);

    Value m_Values[kMaxArguments];
    void* m_Arguments[kMaxArguments];
    int32_t m_Kinds[kMaxArguments];
    int32_t m_Count;
};

class ScriptingInvocation : public ScriptingArguments
{
public:
    // A static call.
    explicit ScriptingInvocation(ScriptingMethodPtr method);
    ScriptingInvocation(ScriptingObjectPtr target, ScriptingMethodPtr method);
    // A method of a value type on a value that native code holds.
    ScriptingInvocation(void* targetValue, ScriptingMethodPtr method);
    // The method of that name in the object's class or its bases, any
    // argument count.
    ScriptingInvocation(ScriptingObjectPtr target, const char* methodName);
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);
    // Class by assembly, then the method search; an unknown class leaves
    // the method null.
    ScriptingInvocation(const char* assembly, const char* nameSpace, const char* className, const char* methodName);

    // Lowers the count to the method's argument count; answers that count.
    int AdjustArgumentCount();

    // The result (value results boxed) or null; on a managed exception null,
    // with the exception in *exception when given.
    ScriptingObjectPtr Invoke(ScriptingObjectPtr* exception = nullptr);
    // Runs nothing unless the count equals the method's argument count.
    ScriptingObjectPtr InvokeIfArgumentCountMatches(ScriptingObjectPtr* exception = nullptr);
    // An exception gives false or 0.
    bool InvokeBool(ScriptingObjectPtr* exception = nullptr);
    int32_t InvokeInt(ScriptingObjectPtr* exception = nullptr);

    ScriptingMethodPtr method = nullptr;
    ScriptingObjectPtr object = nullptr;
    void* objectValue = nullptr;
    int32_t objectInstanceIDContextForException = 0;
    bool logException = true;

private:
    void Reset();
};
