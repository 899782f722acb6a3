// Native side of ZazavEngine.Experimental.Director: the managed Playable
// value ({handle record, version}) checked and forwarded to its node, the
// plain mixer's creation, casts, destruction and connections; and the bridge
// through which the director reaches script playables (their objects,
// classes, methods and callbacks).

#include <cstring>

#include "Runtime/Director/Playable.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
// The managed value's layout is the native one.
static_assert(sizeof(PlayableHandle) == 16 && offsetof(PlayableHandle, version) == 8, "managed Playable layout");

// These three texts are logged, not raised: a locked playable leaves the script running and the
// graph as it was. The inputs text serves both connecting and disconnecting.
const char* const kWeightsLocked = "Cannot change weights on playables where canSetWeights is false.";
const char* const kDestroyLocked = "Cannot destroy playables where canDestroy is false.";
const char* const kInputsLocked = "Cannot change inputs on playables where canChangeInputs is false.";

// Turns the outcome of a handle check into the matching managed exception, or returns when the
// check passed. Callers rely on that: the code after a RaiseCheck runs only for a value that
// passed.
void RaiseCheck(const PlayableCheckResult& result)
{
    // The raising cases need no break, since a raise does not come back to this function. A new
    // case that returns normally would need its own return, or it would run on into the next one.
    switch (result.exception)
    {
    case kPlayableCheckPassed:
        return;
    case kPlayableCheckInvalidOperation:
        // The message is passed as an argument to %s and not as the format itself, so a percent
        // sign in it is printed as it stands.
        RaiseInvalidOperationException("%s", result.message);
    case kPlayableCheckNullReference:
        RaiseNullReferenceException("%s", result.message);
    case kPlayableCheckArgument:
        RaiseArgumentException("%s", result.message);
    case kPlayableCheckArgumentNull:
        RaiseArgumentNullException(result.message);
    }
}

// The node of a value that passes the checks.
Playable& Checked(const PlayableHandle* value)
{
    // The order matters: the pointer is tested before it is dereferenced, and the handle is
    // checked before its record is followed to the node. Each failure leaves by an exception, so
    // callers may use the returned reference without a test of their own.
    RequireNotNull(value);
    RaiseCheck(CheckValid(*value));
    // A handle can pass the version check while its record has no node, so the target needs a test
    // of its own.
    if (value->handle->target == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    return *value->handle->target;
}

// The one query here that never raises for a bad value: a null pointer, a stale or empty handle
// and a record without a node all answer 0. The && chain keeps this order because each test makes
// the next dereference possible.
int32_t Playable_IsValidInternal(PlayableHandle* self)
{
    return self != nullptr && IsValid(*self) && self->handle->target != nullptr ? 1 : 0;
}

// These accessors take the node from Checked on every call and keep no pointer between calls, so a
// value whose node was destroyed raises instead of reading a dead node.
int32_t Playable_GetPlayStateInternal(PlayableHandle* self) { return Checked(self).GetPlayState(); }
void Playable_SetPlayStateInternal(PlayableHandle* self, int32_t state) { Checked(self).SetPlayState(state); }
double Playable_GetTimeInternal(PlayableHandle* self) { return Checked(self).GetTime(); }
void Playable_SetTimeInternal(PlayableHandle* self, double time) { Checked(self).SetTime(time); }
double Playable_GetDurationInternal(PlayableHandle* self) { return Checked(self).GetDuration(); }
void Playable_SetDurationInternal(PlayableHandle* self, double duration) { Checked(self).SetDuration(duration); }
int32_t Playable_GetInputCountInternal(PlayableHandle* self) { return Checked(self).GetInputCount(); }
int32_t Playable_GetOutputCountInternal(PlayableHandle* self) { return Checked(self).GetOutputCount(); }

// Writes the handle of the node connected at the given input. Only a bad self or out raises; an
// index out of range does not.
void Playable_GetInputInternal(PlayableHandle* self, int32_t index, PlayableHandle* out)
{
    Playable& node = Checked(self);
    // With 2 inputs, indices 0 and 1 are looked up, while -1 and 2 never reach GetInput. They give
    // the null handle, the same answer as an input with nothing connected, so a script cannot tell
    // the two apart from the result.
    Playable* input = index >= 0 && index < node.GetInputCount() ? node.GetInput(index) : nullptr;
    *RequireNotNull(out) = input != nullptr ? input->GetHandle() : NullPlayableHandle();
}

void Playable_GetOutputInternal(PlayableHandle* self, int32_t index, PlayableHandle* out)
{
    Playable& node = Checked(self);
    // Same rule as for inputs, bounded by the output count instead.
    Playable* output = index >= 0 && index < node.GetOutputCount() ? node.GetOutput(index) : nullptr;
    *RequireNotNull(out) = output != nullptr ? output->GetHandle() : NullPlayableHandle();
}

void Playable_SetInputWeightFromIndexInternal(PlayableHandle* self, int32_t index, float weight)
{
    Playable& node = Checked(self);
    // The access flags belong to the node whose input weight is set, not to the connected input.
    // When locked, the error is logged and the old weight stays.
    if (node.GetAccessFlags() & kPlayableWeightsLocked)
    {
        LogErrorF("%s", kWeightsLocked);
        return;
    }
    node.SetInputWeight(index, weight);
}

float Playable_GetInputWeightInternal(PlayableHandle* self, int32_t index)
{
    Playable& node = Checked(self);
    // An index out of range reads as weight 0 and raises nothing, so 0 can mean either a silent
    // input or no such input.
    return index >= 0 && index < node.GetInputCount() ? node.GetInputWeight(index) : 0.0f;
}

void GenericMixerPlayable_InternalCreate(PlayableHandle* out)
{
    RequireNotNull(out);
    // The handle written below is all the caller gets, and nothing here keeps the pointer. The
    // node lives on until it is destroyed, for example by passing that handle to
    // Playables_InternalDestroy.
    Playable* node = NewWithLabel<Playable>(kMemDirector, int32_t(kPlayableKindGenericMixer));
    // The constructor receives only the kind, so the node is told separately which label its
    // memory came from.
    node->SetAllocationLabel(kMemDirector);
    *out = node->GetHandle();
}

// Takes the record and the version as separate arguments, not as a PlayableHandle, so it does its
// own checks in place of Checked. A stale value gives null, while a null record, a record without
// a node and an unrelated type each raise.
ScriptingObjectPtr Playables_CastToInternal(ScriptingObjectPtr type, void* handle, int32_t version)
{
    if (handle == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    PlayableHandleRecord* record = static_cast<PlayableHandleRecord*>(handle);
    // Destroying a node raises its record's version. A value made at version 3 meets a record now
    // at 4 and gets null back, before the target is looked at.
    if (record->version != version)
        return nullptr;
    if (record->target == nullptr)
        RaiseNullReferenceException("%s", "(null)");
    // A null type leaves klass null, which skips the cast and ends in the same invalid cast
    // exception as an unrelated type.
    ScriptingClassPtr klass = type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
    ScriptingObjectPtr result = klass != nullptr ? static_cast<ScriptingObjectPtr>(Playable::CastToManaged(record->target, klass))
                                                 : nullptr;
    if (result == nullptr)
        RaiseInvalidCastException("%s", "Invalid cast between unrelated Playable types");
    return result;
}

void Playables_InternalDestroy(PlayableHandle* playable)
{
    Playable& node = Checked(playable);
    // Tested after Checked, so a stale value raises even though a locked node only logs.
    if (node.GetAccessFlags() & kPlayableDestroyLocked)
    {
        LogErrorF("%s", kDestroyLocked);
        return;
    }
    // Raises the record's version: every copy of the value is stale from now.
    Playable::DestroyPlayable(&node);
}

// Links an output of source to an input of target. The result is 1 when the connection was made
// and 0 when the target's inputs are locked or Connect refused.
int32_t Playables_ConnectInternal(PlayableHandle* source, PlayableHandle* target, int32_t sourceOutputPort,
                                  int32_t targetInputPort)
{
    // The target is checked before the source, so when both are bad the target's exception is the
    // one the script sees.
    Playable& targetNode = Checked(target);
    RequireNotNull(source);
    // The source is an argument, not the object acted on, so it has its own check. It runs before
    // the lock test: a bad source raises even when the target is locked.
    RaiseCheck(CheckArgumentValid(*source, true));
    if (targetNode.GetAccessFlags() & kPlayableInputsLocked)
    {
        LogErrorF("%s", kInputsLocked);
        return 0;
    }
    // The argument check may let through a source that IsValid does not accept. Such a source
    // reaches Connect as a null node, and its record is not dereferenced.
    Playable* sourceNode = IsValid(*source) ? source->handle->target : nullptr;
    return Playable::Connect(sourceNode, &targetNode, sourceOutputPort, targetInputPort) ? 1 : 0;
}

void Playables_DisconnectInternal(PlayableHandle* target, int32_t inputPort)
{
    Playable& node = Checked(target);
    // Disconnecting changes the target's inputs, so it obeys the same flag as connecting.
    if (node.GetAccessFlags() & kPlayableInputsLocked)
    {
        LogErrorF("%s", kInputsLocked);
        return;
    }
    Playable::Disconnect(&node, inputPort);
}

// ---- the director's bridge ----

ScriptingObjectPtr Obj(PlayableScriptObject o)
{
    // Obj, Cls and Meth turn the director's script types back into the runtime's pointers. The
    // other way needs no cast, which is why the bridge functions can return runtime pointers
    // directly.
    return static_cast<ScriptingObjectPtr>(o);
}
ScriptingClassPtr Cls(PlayableScriptClass c)
{
    return static_cast<ScriptingClassPtr>(c);
}
ScriptingMethodPtr Meth(PlayableScriptMethod m)
{
    return static_cast<ScriptingMethodPtr>(m);
}

// Looks in the given class only and compares names only. Among overloads the first one listed
// wins, whatever its arguments. A caller that wants inherited methods climbs with the bridge's
// getParent.
PlayableScriptMethod FindDeclaredMethod(PlayableScriptClass klass, const char* name)
{
    dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
    ScriptingClassGetMethods(Cls(klass), methods);
    for (ScriptingMethodPtr method : methods)
        if (std::strcmp(ScriptingMethodGetName(method), name) == 0)
            return method;
    return nullptr;
}

// The engine hands over the version and the record.
PlayableScriptMethod FindSetHandle(PlayableScriptClass klass)
{
    // Starts at the class itself and climbs through its parents, so the most derived SetHandle is
    // found first. Null means no class in the chain has one.
    for (ScriptingClassPtr c = Cls(klass); c != nullptr; c = ScriptingClassGetParent(c))
    {
        dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
        ScriptingClassGetMethods(c, methods);
        // The argument count sets aside other overloads of the name; the argument types are not
        // compared. The result must take the version first and the record second, as
        // invokeSetHandle passes them.
        for (ScriptingMethodPtr method : methods)
            if (std::strcmp(ScriptingMethodGetName(method), "SetHandle") == 0 &&
                ScriptingMethodGetArgumentCount(method) == 2)
                return method;
    }
    return nullptr;
}

void InvokeFrame(PlayableScriptMethod method, PlayableScriptObject object, const FrameInfo& info)
{
    // AddStruct gets the address of a local copy, so a write through it cannot reach the
    // director's const FrameInfo. The copy must stay alive until Invoke has returned.
    FrameInfo copy = info;
    ScriptingInvocation invocation(Obj(object), Meth(method));
    invocation.AddStruct(&copy);
    invocation.Invoke();
}

void InvokeProcessFrame(PlayableScriptMethod method, PlayableScriptObject object, const FrameInfo& info,
                        PlayableScriptObject playerData)
{
    FrameInfo copy = info;
    ScriptingInvocation invocation(Obj(object), Meth(method));
    invocation.AddStruct(&copy);
    // Arguments are added in the order of the managed parameters: the frame info first, then the
    // player data.
    invocation.AddObject(Obj(playerData));
    invocation.Invoke();
}

// Fills the director's table of function pointers, through which it works with script objects
// without calling the runtime itself. It returns a value only so that a static initializer can
// call it.
bool InstallPlayableScriptBridge()
{
    PlayableScriptBridge& b = GetPlayableScriptBridge();
    b.getObjectClass = [](PlayableScriptObject o) -> PlayableScriptClass { return ScriptingObjectGetClass(Obj(o)); };
    b.getPlayableClass = []() -> PlayableScriptClass {
        if (ScriptingClassPtr klass = GetCommonScriptingClasses().playable)
            return klass;
        // Before the scripting manager's after-load fills the table.
        ScriptingImagePtr engine = ScriptingAssemblyOpen(ScriptingDomainGet(), "ZazavEngine.dll");
        // Null when the engine assembly cannot be opened. The class found here is not stored, so
        // each call repeats the lookup until the common table has its entry.
        return engine != nullptr ? ScriptingClassFromImage(engine, "ZazavEngine.Experimental.Director", "Playable")
                                 : nullptr;
    };
    b.createObject = [](PlayableScriptClass c) -> PlayableScriptObject {
        // A reference type is only allocated here. Its constructor is a separate step,
        // runDefaultConstructor, which the director has to ask for.
        if (!ScriptingClassIsValueType(Cls(c)))
            return ScriptingObjectNew(Cls(c));
        // A value type is made as a zeroed box.
        alignas(16) unsigned char zero[256] = {};
        // Boxing reads the type's full value size from the buffer, so a type of more than 256
        // bytes would be read past its end. It gets null instead, and the caller must expect that.
        if (ScriptingClassGetValueSize(Cls(c)) > sizeof zero)
            return nullptr;
        return ScriptingBox(Cls(c), zero);
    };
    b.runDefaultConstructor = [](PlayableScriptObject o) {
        // An exception from the script's constructor is caught and logged, not passed on. The
        // object stays in use as the constructor left it, and the caller is not told.
        ScriptingObjectPtr exception = nullptr;
        ScriptingObjectRunConstructorWithException(Obj(o), &exception);
        if (exception != nullptr)
            LogScriptingException(exception, 0);
    };
    // Director handles count from 1 (0 is none); the runtime's none is all ones.
    b.pin = [](PlayableScriptObject o) -> uint32_t { return ScriptingGCHandleNew(Obj(o)) + 1u; };
    // Takes off the 1 that pin added. Unsigned wrap-around keeps the two empty values paired: the
    // runtime's 0xFFFFFFFF plus 1 becomes 0, and 0 minus 1 becomes 0xFFFFFFFF again. Drop the
    // offset in one place only and handles point at the wrong object.
    b.unpin = [](uint32_t h) { ScriptingGCHandleFree(h - 1u); };
    b.getPinned = [](uint32_t h) -> PlayableScriptObject { return ScriptingGCHandleGetTarget(h - 1u); };
    b.getParent = [](PlayableScriptClass c) -> PlayableScriptClass { return ScriptingClassGetParent(Cls(c)); };
    b.isGenericInstance = [](PlayableScriptClass c) { return ScriptingClassIsInflated(Cls(c)); };
    b.isValueType = [](PlayableScriptClass c) { return ScriptingClassIsValueType(Cls(c)); };
    b.findDeclaredMethod = &FindDeclaredMethod;
    b.findSetHandle = &FindSetHandle;
    b.writeHandleFields = [](PlayableScriptObject o, const PlayableHandle& h) {
        // For boxed value types: writes straight into the box's data, with the record pointer
        // first and the version right behind it at offset 8, the layout asserted at the top.
        void* value = ScriptingUnbox(Obj(o));
        std::memcpy(value, &h.handle, sizeof h.handle);
        std::memcpy(static_cast<char*>(value) + sizeof h.handle, &h.version, sizeof h.version);
    };
    b.invokeSetHandle = [](PlayableScriptMethod m, PlayableScriptObject o, const PlayableHandle& h) {
        ScriptingInvocation invocation(Obj(o), Meth(m));
        // The version goes before the record, the reverse of the field order in PlayableHandle.
        invocation.AddInt(h.version);
        invocation.AddIntPtr(h.handle);
        invocation.Invoke();
    };
    b.invokeFrame = &InvokeFrame;
    b.invokeProcessFrame = &InvokeProcessFrame;
    // This and the next two call any method with one float, one int or no argument. The signature
    // is not compared here, so the caller must pick the variant that fits the method.
    b.invokeFloat = [](PlayableScriptMethod m, PlayableScriptObject o, float value) {
        ScriptingInvocation invocation(Obj(o), Meth(m));
        invocation.AddFloat(value);
        invocation.Invoke();
    };
    b.invokeInt = [](PlayableScriptMethod m, PlayableScriptObject o, int32_t value) {
        ScriptingInvocation invocation(Obj(o), Meth(m));
        invocation.AddInt(value);
        invocation.Invoke();
    };
    b.invokeVoid = [](PlayableScriptMethod m, PlayableScriptObject o) {
        ScriptingInvocation invocation(Obj(o), Meth(m));
        invocation.Invoke();
    };
    return true;
}

// Exists for its initializer, which fills the bridge during static initialization. The order
// between source files is unspecified there, so the installer only stores function pointers; the
// runtime calls inside them wait until the director uses the bridge.
const bool s_BridgeInstalled = InstallPlayableScriptBridge();
} // namespace

// Rows by class, classes in the registration sequence's order.
#define ZZ_PLAYABLES_BINDINGS(ROW)                                                                                     \
    ROW("ZazavEngine.Experimental.Director.GenericMixerPlayable::InternalCreate", GenericMixerPlayable_InternalCreate) \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_IsValidInternal", Playable_IsValidInternal)         \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_GetPlayStateInternal",                              \
        Playable_GetPlayStateInternal)                                                                                 \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_SetPlayStateInternal",                              \
        Playable_SetPlayStateInternal)                                                                                 \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_GetTimeInternal", Playable_GetTimeInternal)         \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_SetTimeInternal", Playable_SetTimeInternal)         \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_GetDurationInternal", Playable_GetDurationInternal) \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_SetDurationInternal", Playable_SetDurationInternal) \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputCountInternal",                             \
        Playable_GetInputCountInternal)                                                                                \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_GetOutputCountInternal",                            \
        Playable_GetOutputCountInternal)                                                                               \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputInternal", Playable_GetInputInternal)       \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_GetOutputInternal", Playable_GetOutputInternal)     \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal",                   \
        Playable_SetInputWeightFromIndexInternal)                                                                      \
    ROW("ZazavEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputWeightInternal",                            \
        Playable_GetInputWeightInternal)                                                                               \
    ROW("ZazavEngine.Experimental.Director.Playables::CastToInternal", Playables_CastToInternal)                       \
    ROW("ZazavEngine.Experimental.Director.Playables::INTERNAL_CALL_InternalDestroy", Playables_InternalDestroy)       \
    ROW("ZazavEngine.Experimental.Director.Playables::INTERNAL_CALL_ConnectInternal", Playables_ConnectInternal)       \
    ROW("ZazavEngine.Experimental.Director.Playables::INTERNAL_CALL_DisconnectInternal", Playables_DisconnectInternal)

// Turns the row list into the table behind GetPlayablesBindings. A new binding needs a row above,
// under its full managed name.
ZZ_DEFINE_BINDING_TABLE(GetPlayablesBindings, ZZ_PLAYABLES_BINDINGS)
