// Native side of ZazavEngine.Animation, ZazavEngine.AnimationState and
// ZazavEngine.AnimationClip: playing, stopping, rewinding and sampling the
// component's states, their managed twins, and the clip's length, rate and
// sampling onto a game object.

#include <cstdlib>
#include <cstring>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimationPose.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/GenericBindingCache.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptMethodCache.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace
{
// Writes one field of a managed object, found by name in its class.
template <class T> void SetManagedField(ScriptingObjectPtr object, const char* name, T value)
{
    // The class is taken from the object itself, so a field is found by the object's actual type.
    // A name the class does not have is skipped without an error and the field keeps its default.
    ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(object), name);
    // The bytes go straight to the field's offset from the start of the object. The size copied is
    // that of T, not of the managed field, so T must have exactly the field's layout: an int32_t
    // writes 4 bytes, a managed reference one pointer.
    if (field != nullptr)
        std::memcpy(reinterpret_cast<char*>(object) + ScriptingFieldGetOffset(field), &value, sizeof value);
}

// The animation module's class record: found after every load of the
// assemblies, emptied with the runtime.
struct AnimationScriptingClasses
{
    // Class of the twins TwinOf creates. While it is null, TwinOf returns null and EnsureInstalled
    // tries the look-up again.
    ScriptingClassPtr animationState = nullptr;
    // Used twice: to create the event object and to recognise a handler parameter of exactly this
    // class.
    ScriptingClassPtr animationEvent = nullptr;
};
// Shared by the twin and event code. The pointers are only good while the assemblies they came
// from are loaded, which is why a pair of callbacks fills and empties the record.
AnimationScriptingClasses g_Classes;

// Runs as the load callback and also directly from EnsureInstalled, so it must stay harmless when
// repeated: it only overwrites both entries.
void LookUpAnimationClasses()
{
    g_Classes.animationState = GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "AnimationState");
    g_Classes.animationEvent = GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "AnimationEvent");
}

void ForgetAnimationClasses()
{
    // Going back to null is what makes the next EnsureInstalled look the classes up again instead
    // of using pointers into a runtime that has gone.
    g_Classes = AnimationScriptingClasses{};
}

// A state that goes clears its twin's address, so the twin's accessors
// raise "GetRef" from then on.
void OnStateDestroyed(AnimationState& state)
{
    // The twin has to be fetched before the handle is freed, because the handle is the only way
    // from the state to it. With no target there is nothing to clear and only the handle goes.
    if (ScriptingObjectPtr twin = ScriptingGCHandleGetTarget(state.m_ManagedHandle))
        ScriptingObjectSetCachedPtr(twin, nullptr);
    ScriptingGCHandleFree(state.m_ManagedHandle);
    // The state must not keep the value of a freed handle, which a later use could take for a live
    // one.
    state.m_ManagedHandle = kScriptingGCHandleNone;
}

// Declared early because the calls form a ring: event delivery needs TwinOf and EnsureInstalled,
// while EnsureInstalled leads to the Installer, which needs the address of the delivery function.
ScriptingObjectPtr TwinOf(AnimationState* state);
void EnsureInstalled();

// ECMA-335 element type codes of the parameter kinds an event can fill.
enum : int
{
    kTypeInt32 = 0x08,
    kTypeSingle = 0x0C,
    kTypeString = 0x0E,
};

// The managed AnimationEvent for one delivery, its fields in order.
ScriptingObjectPtr NewManagedEvent(const AnimationEvent& event, AnimationState* state)
{
    // Returning null here makes EventArgument fail, so the handler is not called and the parameter
    // error is logged.
    if (g_Classes.animationEvent == nullptr)
        return nullptr;
    ScriptingObjectPtr managed = ScriptingObjectNew(g_Classes.animationEvent);
    if (managed == nullptr)
        return nullptr;
    // The field names from here on must match the managed class letter for letter, as
    // SetManagedField ignores a name it cannot find.
    SetManagedField(managed, "m_Time", event.time);
    SetManagedField(managed, "m_FunctionName",
                    ScriptingStringNewLength(event.functionName.c_str(), event.functionName.size()));
    SetManagedField(managed, "m_StringParameter", ScriptingStringNewLength(event.data.c_str(), event.data.size()));
    SetManagedField(managed, "m_ObjectReferenceParameter",
                    ScriptingWrapperOf(static_cast<Object*>(event.objectReferenceParameter)));
    SetManagedField(managed, "m_FloatParameter", event.floatParameter);
    SetManagedField(managed, "m_IntParameter", event.intParameter);
    SetManagedField(managed, "m_MessageOptions", event.messageOptions);
    // Tells the script who sent the event: 1 for an animation state, 2 for an animator clip, 0 for
    // neither. The state is tested first, so an event with both a state and clip info reports 1.
    SetManagedField(managed, "m_Source", int32_t(state != nullptr ? 1 : (event.animatorClipInfo != nullptr ? 2 : 0)));
    // TwinOf passes null through, so an event without a state gets a null sender.
    SetManagedField(managed, "m_StateSender", TwinOf(state));
    // The animator records are filled only when no state sent the event, in keeping with the
    // source value above.
    if (state == nullptr && event.animatorStateInfo != nullptr)
    {
        // The managed record widens the loop flag to 32 bits.
        const AnimatorStateInfo& s = *event.animatorStateInfo;
        // Copied into the managed field as one block, so the order and width of the members are
        // fixed: 3 hashes, 4 floats, the tag and the loop flag make 12 + 16 + 4 + 4 = 36 bytes.
        struct
        {
            int32_t hashes[3];
            float floats[4];
            int32_t tag;
            int32_t loop;
        } info = {{s.nameHash, s.pathHash, s.fullPathHash}, {s.normalizedTime, s.length, s.speed, s.speedMultiplier},
                  s.tagHash, s.loop != 0 ? 1 : 0};
        SetManagedField(managed, "m_AnimatorStateInfo", info);
    }
    // Unlike the state info, this record is copied as it is, so its native layout has to equal the
    // managed one.
    if (state == nullptr && event.animatorClipInfo != nullptr)
        SetManagedField(managed, "m_AnimatorClipInfo", *event.animatorClipInfo);
    return managed;
}

void LogParameterError(const AnimationEvent& event, MonoBehaviour& behaviour, ScriptingClassPtr klass)
{
    // The name comes back in a heap buffer that this function owns and releases with free after
    // logging. A null name is printed as an empty string.
    char* className = ScriptingTypeGetName(ScriptingClassGetType(klass));
    // clang-format off
    LogErrorObjectF(behaviour.GetInstanceID(), "Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent.", event.functionName.c_str(), className != nullptr ? className : "");
    // clang-format on
    std::free(className);
}

// Fills the one argument of the method from the event; false when the
// parameter is of no kind an event can fill.
bool EventArgument(ScriptingMethodPtr method, const AnimationEvent& event, AnimationState* state,
                   ScriptingObjectPtr& object, float& f, int32_t& i, void*& arg)
{
    // Reads parameter 0 without checking the count, so the method must have exactly one parameter.
    // On success arg follows the runtime's calling convention: the address of f or i for a value,
    // the object pointer itself for a reference. The caller's f and i must therefore outlive the
    // invocation.
    ScriptingTypePtr type = ScriptingMethodGetArgumentType(method, 0);
    ScriptingClassPtr klass = ScriptingClassFromType(type);
    const int kind = ScriptingTypeGetKind(type);
    if (kind == kTypeSingle)
    {
        f = event.floatParameter;
        arg = &f;
        return true;
    }
    // An enum has its own element type rather than that of a 32-bit integer, so it needs the class
    // test; it then receives the event's int parameter.
    if (kind == kTypeInt32 || (klass != nullptr && ScriptingClassIsEnum(klass)))
    {
        i = event.intParameter;
        arg = &i;
        return true;
    }
    if (kind == kTypeString)
    {
        object = ScriptingStringNewLength(event.data.c_str(), event.data.size());
        arg = object;
        return true;
    }
    // Only the exact class matches. A failed creation counts as a parameter that cannot be filled,
    // so the handler is never called with a null event.
    if (klass != nullptr && klass == g_Classes.animationEvent)
    {
        object = NewManagedEvent(event, state);
        arg = object;
        return object != nullptr;
    }
    ScriptingClassPtr engineObject = GetCommonScriptingClasses().engineObject;
    // Tested last, after the value kinds, the string and the event class. It accepts parameters
    // whose class derives from the engine's object class.
    if (klass != nullptr && engineObject != nullptr && ScriptingClassIsSubclassOf(klass, engineObject))
    {
        Object* referenced = static_cast<Object*>(event.objectReferenceParameter);
        object = ScriptingWrapperOf(referenced);
        // A null reference is allowed and reaches the handler as null. A non-null object must fit
        // the declared parameter: a material sent to a handler that takes a GameObject is refused
        // here, since the invocation would otherwise hand the method an object of the wrong class.
        if (object != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), klass))
            return false;
        arg = object;
        return true;
    }
    return false;
}

// Offers the event to the scripts on the component's game object, in component order, and calls
// the method named by the event on each script that has it. Failures are logged per script and do
// not stop the rest. The last two parameters are unused, as the event carries the same kinds of
// record itself.
bool DeliverAnimationEvent(AnimationEvent& event, Zazav::Component& component, AnimationState* state,
                           const AnimatorStateInfo*, const AnimatorClipInfo*)
{
    // The event class must be known before EventArgument compares a parameter with it.
    EnsureInstalled();
    GameObject& go = component.GetGameObject();
    // The count is read again on every turn because a handler can add or remove components while
    // the loop runs.
    for (int c = 0; c < go.GetComponentCount(); ++c)
    {
        if (!go.IsActive())
            break; // an earlier handler deactivated the object
        Zazav::Component* other = go.GetComponentAtIndex(c);
        if (other == nullptr || !other->Is<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(other);
        ScriptingObjectPtr instance = behaviour.GetInstance();
        ScriptingClassPtr klass = behaviour.ScriptCacheClass();
        // A behaviour without a managed instance or a script class has nothing to call.
        if (instance == nullptr || klass == nullptr)
            continue;
        // The name is looked up in each script's own class. A script without it is passed over
        // silently, so with three scripts and one matching method there is one call and no error.
        ScriptingMethodRef method = GetScriptMethodCached(klass, event.functionName.c_str());
        if (method.method == nullptr)
            continue;
        const int count = ScriptingMethodGetArgumentCount(method.method);
        ScriptingObjectPtr object = nullptr;
        float f = 0.0f;
        int32_t i = 0;
        // Stays null for a method without parameters, where args is not passed at all.
        void* arg = nullptr;
        // The test stops at the first part for two or more parameters, so EventArgument only ever
        // sees a method with one. A method without parameters skips it too and is called as it is.
        if (count > 1 || (count == 1 && !EventArgument(method.method, event, state, object, f, i, arg)))
        {
            LogParameterError(event, behaviour, klass);
            continue;
        }
        void* args[1] = {arg};
        // Holds back immediate destruction while the handler runs, since the loop and the
        // behaviour are still in use. The earlier value is kept and put back, so a delivery nested
        // in another handler does not lift the outer one's hold.
        const int previous = SetDisableImmediateDestroy(1);
        ScriptingObjectPtr exception = nullptr;
        // An exception thrown by the script is handed back through the last argument, so control
        // returns here and the destroy setting is restored in that case as well.
        ScriptingObjectPtr result = ScriptingMethodInvoke(method.method, instance, count == 1 ? args : nullptr, &exception);
        SetDisableImmediateDestroy(previous);
        if (exception != nullptr)
        {
            // The error is logged against the behaviour that threw, and the remaining components
            // still get the event.
            LogScriptingException(exception, behaviour.GetInstanceID());
            continue;
        }
        // A handler written as a coroutine only returns its enumerator when invoked; it has to be
        // started on the same behaviour for its body to run.
        if (result != nullptr && IsCoroutineMethod(method))
        {
            bool started = false;
            behaviour.StartCoroutine(result, method, &started);
        }
    }
    // Also reached when no script had the method or when handlers failed, so the result does not
    // tell whether anything was called.
    return true;
}

// Script fields as the generic binding cache animates them: behaviours by
// script, their managed instances, type trees with the script fields'
// instance offsets, and reference fields of engine types.
class ScriptPropertySource : public IScriptPropertySource
{
public:
    Object* FindBehaviour(GameObject& go, int32_t scriptInstanceID) override
    {
        // The ID may belong to an object that is gone or to something other than a script; both
        // give null before the cast below.
        Object* script = DereferenceInstanceID(scriptInstanceID);
        if (script == nullptr || !script->Is(TypeOf<MonoScript>()))
            return nullptr;
        // The first component with this very script wins, so when a game object carries the script
        // twice, the later one is not found. Scripts are compared by pointer, and a behaviour of a
        // derived script does not match.
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            Object* c = go.GetComponentAtIndex(i);
            if (c != nullptr && c->Is(TypeOf<MonoBehaviour>()) &&
                static_cast<MonoBehaviour*>(c)->GetScript() == static_cast<MonoScript*>(script))
                return c;
        }
        return nullptr;
    }
    void* GetInstanceData(Object& behaviour, size_t& size) override
    {
        // The cast is unchecked: the object passed in must be a MonoBehaviour, such as one
        // returned by FindBehaviour. The same holds for the methods below.
        MonoBehaviour& b = static_cast<MonoBehaviour&>(behaviour);
        ScriptingObjectPtr instance = b.GetInstance();
        // On null the size is left untouched, so a caller has to test the pointer first or set the
        // size beforehand.
        if (instance == nullptr)
            return nullptr;
        size = ScriptingClassGetInstanceSize(ScriptingObjectGetClass(instance));
        // This is the start of the managed object itself, so the field offsets used with it count
        // from there, as those from FindReferenceField do.
        return instance;
    }
    const void* GetScriptClass(Object& behaviour) override
    {
        return static_cast<MonoBehaviour&>(behaviour).ScriptCacheClass();
    }
    void BuildTypeTree(Object& behaviour, TypeTree& tree) override
    {
        tree.Reset();
        // Stays 0 when there is no managed instance, so the builder then gets a null block with a
        // matching size.
        size_t instanceSize = 0;
        void* instance = GetInstanceData(behaviour, instanceSize);
        const TypeRecord* type = behaviour.GetTypeRecord();
        // A missing type record or a size that is not positive becomes 0; a negative number cast
        // straight to size_t would turn into a huge range.
        const size_t size = type != nullptr && type->instanceSize > 0 ? size_t(type->instanceSize) : 0;
        // The builder is told of two memory blocks, the native behaviour and its managed instance,
        // because a script's serialized fields are spread over both.
        TypeTreeBuildTransfer builder(tree, 0, &behaviour, size, instance, instanceSize);
        behaviour.VirtualRedirectTransfer(builder);
    }
    bool FindReferenceField(Object& behaviour, const char* name, uint32_t& offset, int32_t& persistentID) override
    {
        ScriptingClassPtr klass = static_cast<MonoBehaviour&>(behaviour).ScriptCacheClass();
        if (klass == nullptr)
            return false;
        // Searches the class by the field's name; offset and persistentID are written only when
        // every test has passed.
        ScriptingFieldPtr field = ScriptingClassGetField(klass, name);
        if (field == nullptr)
            return false;
        ScriptingClassPtr fieldClass = ScriptingClassFromType(ScriptingFieldGetType(field));
        // Only a field whose class maps to an engine type can be animated as a reference. Others,
        // such as one of a plain managed class without such a mapping, are refused.
        const TypeRecord* engineType = fieldClass != nullptr ? GetEngineTypeForManagedClass(fieldClass) : nullptr;
        if (engineType == nullptr)
            return false;
        offset = ScriptingFieldGetOffset(field);
        persistentID = engineType->persistentId;
        return true;
    }
    int32_t ReadReference(const void* field) override
    {
        // The field is raw memory inside the managed object, so the pointer is copied out by
        // bytes. A null reference reads as ID 0, the value WriteReference turns back into null.
        ScriptingObjectPtr o = nullptr;
        std::memcpy(&o, field, sizeof o);
        return o != nullptr ? GetInstanceIDFromScriptingWrapper(o) : 0;
    }
    void WriteReference(void* field, int32_t instanceID) override
    {
        // ID 0 means no object and clears the field without asking for a wrapper.
        ScriptingObjectPtr o = instanceID != 0 ? ScriptingWrapperForInstanceID(instanceID) : nullptr;
        std::memcpy(field, &o, sizeof o);
    }
};

// The Installer hands out its address, so it has to live as long as the binding cache can call it;
// at namespace scope it does.
ScriptPropertySource g_ScriptPropertySource;

// Its constructor is the one place where this module connects itself to the animation and
// scripting code: the property source, the class callbacks, the state clean-up and the event
// delivery.
struct Installer
{
    Installer()
    {
        SetScriptPropertySource(&g_ScriptPropertySource);
        RegisterScriptingClassesCallbacks(&LookUpAnimationClasses, &ForgetAnimationClasses);
        // Without this hook a twin held by a script would go on pointing at a destroyed state.
        AnimationState::SetDestroyHook(&OnStateDestroyed);
        SetAnimationEventDelivery(&DeliverAnimationEvent);
    }
};

void InstallHooks()
{
    // A function-local static is constructed on the first call only, even if threads arrive
    // together, so the hooks are registered once however often this runs.
    static Installer installer;
}

void EnsureInstalled()
{
    InstallHooks();
    // The callbacks may have been registered after the assemblies were loaded, in which case the
    // load callback has not run for them. The direct look-up covers that, and it is repeated on
    // later calls while the class is still missing.
    if (g_Classes.animationState == nullptr)
        LookUpAnimationClasses();
}

Animation* Self(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Animation>(self);
}

AnimationState* StateOf(ScriptingObjectPtr managed)
{
    // Null arises in two ways, a null managed object or a twin whose state was destroyed and whose
    // address OnStateDestroyed cleared. Both raise the same exception, so the accessors below can
    // use the result unchecked.
    void* native = managed != nullptr ? ScriptingObjectGetCachedPtr(managed) : nullptr;
    if (native == nullptr)
        RaiseNullReferenceException("GetRef");
    return static_cast<AnimationState*>(native);
}

ScriptingObjectPtr TwinOf(AnimationState* state)
{
    if (state == nullptr)
        return nullptr;
    EnsureInstalled();
    if (g_Classes.animationState == nullptr)
        return nullptr;
    // The state's own handle field is passed by address, the same one OnStateDestroyed later reads
    // to find the twin. The state thus keeps the link to its managed object, and the twin's cached
    // pointer is the link back that StateOf follows.
    return ScriptingObjectForHandleOwner(state, &state->m_ManagedHandle, g_Classes.animationState);
}

// ---- ZazavEngine.Animation ----

ScriptingObjectPtr Animation_get_clip(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(static_cast<AnimationClip*>(Self(self)->GetClip()));
}

void Animation_set_clip(ScriptingObjectPtr self, ScriptingObjectPtr clip)
{
    Animation* animation = Self(self);
    // The clip is handed over as an instance ID in a PPtr, not as a raw pointer.
    animation->SetClip(PPtr<AnimationClip>(GetInstanceIDFromScriptingWrapper(clip)));
}

void Animation_set_playAutomatically(ScriptingObjectPtr self, ScriptingBool on)
{
    Self(self)->SetPlayAutomatically(ScriptingBoolToNative(on));
}

void Animation_INTERNAL_CALL_Stop(ScriptingObjectPtr self)
{
    Self(self)->Stop();
}

void Animation_Internal_RewindByName(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ManagedStringArg text(name);
    Animation* animation = Self(self);
    // The UTF-8 text is a temporary that lasts until the end of this statement, so the callee has
    // to copy the name if it wants to keep it. The other calls that pass text this way rely on the
    // same rule.
    animation->RewindByName(text.ToUTF8().c_str());
}

void Animation_INTERNAL_CALL_Rewind(ScriptingObjectPtr self)
{
    Self(self)->Rewind();
}

void Animation_INTERNAL_CALL_Sample(ScriptingObjectPtr self)
{
    Self(self)->Sample();
}

ScriptingBool Animation_get_isPlaying(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(Self(self)->IsPlaying());
}

ScriptingBool Animation_IsPlaying(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ManagedStringArg text(name);
    Animation* animation = Self(self);
    // Brings the state list up to date first, so that a clip can be found by name even if nothing
    // has used the states yet. The property without a name above does not build them.
    animation->BuildStates();
    return ScriptingBoolFromNative(animation->IsPlaying(text.ToUTF8().c_str()));
}

ScriptingBool Animation_Play(ScriptingObjectPtr self, ScriptingStringPtr name, int32_t mode)
{
    ManagedStringArg text(name);
    Animation* animation = Self(self);
    // The mode is passed on as the plain integer the script gave; nothing here checks its range.
    return ScriptingBoolFromNative(animation->Play(text.ToUTF8().c_str(), mode));
}

void Animation_AddClip(ScriptingObjectPtr self, ScriptingObjectPtr clip, ScriptingStringPtr name, int32_t first,
                       int32_t last, ScriptingBool addLoopFrame)
{
    ManagedStringArg text(name);
    Animation* animation = Self(self);
    // The managed clip is turned into its native object here, while the frame range goes to
    // AddClip unchanged.
    AnimationClip* native = ManagedObjectToNative<AnimationClip>(clip);
    animation->AddClip(native, text.ToUTF8().c_str(), first, last, ScriptingBoolToNative(addLoopFrame));
}

ScriptingBool Animation_PlayDefaultAnimation(ScriptingObjectPtr self, int32_t mode)
{
    return ScriptingBoolFromNative(Self(self)->PlayDefaultAnimation(mode));
}

ScriptingObjectPtr Animation_GetState(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ManagedStringArg text(name);
    Animation* animation = Self(self);
    // A null state becomes a null twin, so a script asking for an unknown name can test for null,
    // whereas StateOf and GetStateAtIndex raise.
    return TwinOf(animation->GetState(text.ToUTF8().c_str()));
}

ScriptingObjectPtr Animation_GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation* animation = Self(self);
    // A negative index is turned away before any states are built and before the cast to size_t
    // could make it a large number.
    if (index >= 0)
    {
        // The size is only meaningful after the list is built. With three states the valid indices
        // are 0 to 2, and 3 falls through to the exception.
        animation->BuildStates();
        if (index < int32_t(animation->GetStates().size()))
            return TwinOf(animation->GetStates()[size_t(index)]);
    }
    // Reached for an index below zero and for one past the end. The call does not return, which is
    // why no value follows.
    RaiseZazavException("Animation State out of bounds!");
}

int32_t Animation_GetStateCount(ScriptingObjectPtr self)
{
    return Self(self)->GetStateCount();
}

// ---- ZazavEngine.AnimationState ----

void AnimationState_set_enabled(ScriptingObjectPtr self, ScriptingBool on)
{
    StateOf(self)->SetEnabled(ScriptingBoolToNative(on));
}

float AnimationState_get_weight(ScriptingObjectPtr self)
{
    return StateOf(self)->GetWeight();
}

void AnimationState_set_weight(ScriptingObjectPtr self, float weight)
{
    StateOf(self)->SetWeight(weight);
}

int32_t AnimationState_get_wrapMode(ScriptingObjectPtr self)
{
    return StateOf(self)->GetWrapMode();
}

void AnimationState_set_wrapMode(ScriptingObjectPtr self, int32_t mode)
{
    StateOf(self)->SetWrapMode(mode);
}

float AnimationState_get_time(ScriptingObjectPtr self)
{
    // The state keeps its time as a double and the script sees a float, so a long-running time
    // loses precision: beyond 16384 seconds neighbouring float values lie about 0.002 seconds
    // apart.
    return float(StateOf(self)->GetTime());
}

void AnimationState_set_time(ScriptingObjectPtr self, float time)
{
    StateOf(self)->SetTime(double(time));
}

float AnimationState_get_normalizedTime(ScriptingObjectPtr self)
{
    AnimationState* state = StateOf(self);
    // Divides in double and narrows only the result. Nothing is wrapped or clamped here: a time of
    // 3 on a length of 2 gives 1.5, that is, halfway through the second pass. A zero length raises
    // no exception but gives infinity or NaN.
    return float(state->GetTime() / double(state->GetLength()));
}

float AnimationState_get_speed(ScriptingObjectPtr self)
{
    return StateOf(self)->GetSpeed();
}

void AnimationState_set_speed(ScriptingObjectPtr self, float speed)
{
    StateOf(self)->SetSpeed(speed);
}

float AnimationState_get_length(ScriptingObjectPtr self)
{
    return StateOf(self)->GetLength();
}

ScriptingObjectPtr AnimationState_get_clip(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(StateOf(self)->GetClip());
}

ScriptingStringPtr AnimationState_get_name(ScriptingObjectPtr self)
{
    // Refers to the state's own string without copying it; the managed string is made from it
    // before the binding returns.
    const std::string& name = StateOf(self)->GetName();
    return ScriptingStringNewLength(name.c_str(), name.size());
}

// ---- ZazavEngine.AnimationClip ----

void AnimationClip_SampleAnimation(ScriptingObjectPtr self, ScriptingObjectPtr gameObject, float time)
{
    GameObject* go = ManagedObjectToNative<GameObject>(gameObject);
    AnimationClip* clip = ManagedObjectToNative<AnimationClip>(self);
    // Works on the game object given by the script, so no Animation component is looked up here,
    // and the time is passed on without wrapping.
    SampleAnimation(*go, *clip, time);
}

float AnimationClip_get_length(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<AnimationClip>(self)->GetLength();
}

float AnimationClip_get_frameRate(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<AnimationClip>(self)->GetFrameRate();
}
} // namespace

// clang-format off
#define ZZ_ANIMATION_BINDINGS(ROW)                                                                                     \
    ROW("ZazavEngine.Animation::get_clip", Animation_get_clip)                                                         \
    ROW("ZazavEngine.Animation::set_clip", Animation_set_clip)                                                         \
    ROW("ZazavEngine.Animation::set_playAutomatically", Animation_set_playAutomatically)                               \
    ROW("ZazavEngine.Animation::INTERNAL_CALL_Stop", Animation_INTERNAL_CALL_Stop)                                     \
    ROW("ZazavEngine.Animation::Internal_RewindByName", Animation_Internal_RewindByName)                               \
    ROW("ZazavEngine.Animation::INTERNAL_CALL_Rewind", Animation_INTERNAL_CALL_Rewind)                                 \
    ROW("ZazavEngine.Animation::INTERNAL_CALL_Sample", Animation_INTERNAL_CALL_Sample)                                 \
    ROW("ZazavEngine.Animation::get_isPlaying", Animation_get_isPlaying)                                               \
    ROW("ZazavEngine.Animation::IsPlaying", Animation_IsPlaying)                                                       \
    ROW("ZazavEngine.Animation::Play", Animation_Play)                                                                 \
    ROW("ZazavEngine.Animation::AddClip", Animation_AddClip)                                                           \
    ROW("ZazavEngine.Animation::PlayDefaultAnimation", Animation_PlayDefaultAnimation)                                 \
    ROW("ZazavEngine.Animation::GetState", Animation_GetState)                                                         \
    ROW("ZazavEngine.Animation::GetStateAtIndex", Animation_GetStateAtIndex)                                           \
    ROW("ZazavEngine.Animation::GetStateCount", Animation_GetStateCount)                                               \
    ROW("ZazavEngine.AnimationClip::SampleAnimation", AnimationClip_SampleAnimation)                                   \
    ROW("ZazavEngine.AnimationClip::get_length", AnimationClip_get_length)                                             \
    ROW("ZazavEngine.AnimationClip::get_frameRate", AnimationClip_get_frameRate)                                       \
    ROW("ZazavEngine.AnimationState::set_enabled", AnimationState_set_enabled)                                         \
    ROW("ZazavEngine.AnimationState::get_weight", AnimationState_get_weight)                                           \
    ROW("ZazavEngine.AnimationState::set_weight", AnimationState_set_weight)                                           \
    ROW("ZazavEngine.AnimationState::get_wrapMode", AnimationState_get_wrapMode)                                       \
    ROW("ZazavEngine.AnimationState::set_wrapMode", AnimationState_set_wrapMode)                                       \
    ROW("ZazavEngine.AnimationState::get_time", AnimationState_get_time)                                               \
    ROW("ZazavEngine.AnimationState::set_time", AnimationState_set_time)                                               \
    ROW("ZazavEngine.AnimationState::get_normalizedTime", AnimationState_get_normalizedTime)                           \
    ROW("ZazavEngine.AnimationState::get_speed", AnimationState_get_speed)                                             \
    ROW("ZazavEngine.AnimationState::set_speed", AnimationState_set_speed)                                             \
    ROW("ZazavEngine.AnimationState::get_length", AnimationState_get_length)                                           \
    ROW("ZazavEngine.AnimationState::get_clip", AnimationState_get_clip)                                               \
    ROW("ZazavEngine.AnimationState::get_name", AnimationState_get_name)
// clang-format on

namespace
{
// Expands the row list above into the table. Each row ties the full managed method name to its
// native function, so a renamed managed method or a new function needs its row changed or added
// there.
ZZ_DEFINE_BINDING_TABLE(GetAnimationBindingRows, ZZ_ANIMATION_BINDINGS)
}

// Registering the rows also installs the module's hooks: the class record,
// the twins' clean-up and the event delivery to scripts.
const BindingTable& GetAnimationBindings()
{
    // Comes before the rows are handed out, so the hooks are in place by the time a script can
    // call any of these functions. Asking for the table again does not register them twice.
    InstallHooks();
    return GetAnimationBindingRows();
}
