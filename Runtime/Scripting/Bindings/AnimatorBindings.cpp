// Native side of ZazavEngine.Animator: the running controller, the name
// hash and the trigger calls; and the script side of state machine
// behaviours: their method slots and the invoker the Animator's passes call.

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/Behaviours/CloneObject.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"

namespace
{
// The managed AnimatorStateInfo: the loop flag widened to 32 bits.
struct ManagedStateInfo
{
    int32_t hashes[3];
    float floats[4];
    int32_t tag;
    int32_t loop;
};
// 3 hashes, 4 floats, the tag and the flag at 4 bytes each make 36. The runtime reads this memory
// as the managed struct, so a change in order or size would shift every later field.
static_assert(sizeof(ManagedStateInfo) == 36, "managed AnimatorStateInfo layout");

ManagedStateInfo ToManaged(const AnimatorStateInfo& s)
{
    // Any loop value other than zero becomes exactly 1.
    return {{s.nameHash, s.pathHash, s.fullPathHash},
            {s.normalizedTime, s.length, s.speed, s.speedMultiplier},
            s.tagHash,
            s.loop != 0 ? 1 : 0};
}

// A state method takes (Animator, AnimatorStateInfo, int) and optionally the
// controller playable; a state machine method (Animator, int) and optionally
// the playable. Other shapes are not kept.
template <int Short> ScriptingMethodRef CheckBehaviourMethod(ScriptingMethodRef method, ScriptingClassPtr, const Object*)
{
    // Short is the count without the playable: with 3, methods of 3 or 4 parameters pass, with 2,
    // those of 2 or 3. Only the number is tested, not the types. A rejected method becomes an
    // empty reference, so its slot later looks as if the script had no such method.
    const int count = ScriptingMethodGetArgumentCount(method.method);
    return count == Short || count == Short + 1 ? method : ScriptingMethodRef();
}

MonoBehaviour* BehaviourOf(int32_t id)
{
    // The ID is resolved anew on each call instead of keeping a pointer, so a behaviour destroyed
    // between two calls comes back as null.
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(o) : nullptr;
}

ScriptingMethodPtr SlotMethod(MonoBehaviour& behaviour, int slot)
{
    MonoScriptCache* cache = behaviour.GetScriptCache();
    // The cast also turns a negative slot into a huge number, so one comparison covers both ends
    // of the range.
    if (cache == nullptr || size_t(slot) >= cache->methods.size())
        return nullptr;
    return cache->GetMethod(slot).method;
}

// Holds no state of its own: each call starts from an instance ID and a slot number, and a missing
// behaviour or method shows in the return value rather than as an exception.
class ScriptBehaviourInvoker final : public IStateMachineBehaviourInvoker
{
public:
    bool IsReceiving(int32_t id) override
    {
        MonoBehaviour* b = BehaviourOf(id);
        // Invoke does not test the instance itself, so this is the check to make before calling a
        // behaviour.
        return b != nullptr && b->GetEnabled() && b->GetInstance() != nullptr;
    }
    int GetParameterCount(int32_t id, int slot) override
    {
        MonoBehaviour* b = BehaviourOf(id);
        ScriptingMethodPtr m = b != nullptr ? SlotMethod(*b, slot) : nullptr;
        // -1 stands for no method at all, which keeps it apart from a real count. The count tells
        // a caller whether the method takes the playable, which the invoke calls below depend on.
        return m != nullptr ? ScriptingMethodGetArgumentCount(m) : -1;
    }
    bool InvokeState(int32_t id, int slot, Animator* animator, const AnimatorStateInfo& info, int32_t layer,
                     AnimatorControllerPlayable* playable) override
    {
        ManagedStateInfo managed = ToManaged(info);
        PlayableHandle handle = playable != nullptr ? playable->GetHandle() : PlayableHandle{};
        // Follows the runtime's convention: the Animator wrapper is passed as the object itself,
        // the structs and the integer by address. The locals stay alive until Invoke returns.
        void* args[4] = {ScriptingWrapperOf(animator), &managed, &layer, &handle};
        // Giving a playable asks for the four-parameter form, leaving it out for the
        // three-parameter one. The array always has four entries, but the last is not counted
        // without a playable.
        return Invoke(id, slot, args, playable != nullptr ? 4 : 3);
    }
    bool InvokeStateMachine(int32_t id, int slot, Animator* animator, int32_t pathHash,
                            AnimatorControllerPlayable* playable) override
    {
        PlayableHandle handle = playable != nullptr ? playable->GetHandle() : PlayableHandle{};
        void* args[3] = {ScriptingWrapperOf(animator), &pathHash, &handle};
        // Same rule as for states, with one argument less: 3 with the playable, 2 without.
        return Invoke(id, slot, args, playable != nullptr ? 3 : 2);
    }
    int32_t InstantiateForAnimator(int32_t id) override
    {
        MonoBehaviour* b = BehaviourOf(id);
        if (b == nullptr)
            return 0;
        MonoScriptCache* cache = b->GetScriptCache();
        // A shared behaviour serves every animator, so its own ID is returned and no copy is made.
        // Otherwise each animator gets a clone with a new ID, and 0 reports a missing behaviour or
        // a failed clone.
        if (cache != nullptr && cache->sharedBetweenAnimators)
            return id;
        Object* clone = CloneObject(*b);
        return clone != nullptr ? clone->GetInstanceID() : 0;
    }
    void ReleaseForAnimator(int32_t id) override
    {
        MonoBehaviour* b = BehaviourOf(id);
        MonoScriptCache* cache = b != nullptr ? b->GetScriptCache() : nullptr;
        // Mirrors InstantiateForAnimator: only what would have been cloned there is destroyed, and
        // a shared behaviour is left for its other users. A missing cache counts as not shared in
        // both places.
        if (b != nullptr && (cache == nullptr || !cache->sharedBetweenAnimators))
            DestroySingleObject(b);
    }

private:
    static bool Invoke(int32_t id, int slot, void** args, int count)
    {
        MonoBehaviour* b = BehaviourOf(id);
        ScriptingMethodPtr m = b != nullptr ? SlotMethod(*b, slot) : nullptr;
        // The count must match exactly, since the runtime takes as many entries from args as the
        // method declares. A three-parameter method called with a playable is therefore not run
        // and gives false.
        if (m == nullptr || ScriptingMethodGetArgumentCount(m) != count)
            return false;
        ScriptingObjectPtr exception = nullptr;
        ScriptingMethodInvoke(m, b->GetInstance(), args, &exception);
        if (exception != nullptr)
        {
            LogScriptingException(exception, b->GetInstanceID());
            // A script exception is logged here and goes no further; the caller sees the same
            // false as for a method that was not called.
            return false;
        }
        return true;
    }
};

ScriptBehaviourInvoker g_Invoker;

void InstallBehaviourInvoker()
{
    // The static's initialiser does the work, so the slots and the invoker are registered on the
    // first call only.
    static const bool installed = [] {
        const struct
        {
            uint32_t kind;
            bool state;
        } kinds[] = {{kOnStateEnter, true},        {kOnStateExit, true}, {kOnStateUpdate, true}, {kOnStateMove, true},
                     {kOnStateIK, true},           {kOnStateMachineEnter, false}, {kOnStateMachineExit, false}};
        // State messages get the checker for 3 or 4 parameters, the two state machine messages the
        // one for 2 or 3, in line with the counts InvokeState and InvokeStateMachine pass.
        for (const auto& k : kinds)
            RegisterScriptMessageSlot(StateMachineMessageSlot(k.kind),
                                      k.state ? &CheckBehaviourMethod<3> : &CheckBehaviourMethod<2>,
                                      StateMachineMessageName(k.kind));
        SetStateMachineBehaviourInvoker(&g_Invoker);
        return true;
    }();
    (void)installed;
}

Animator* Self(ScriptingObjectPtr self)
{
    return ManagedObjectToNative<Animator>(self);
}

ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    return ScriptingWrapperOf(Self(self)->GetRuntimeAnimatorController());
}

int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    // Null gives 0 here, before any text conversion is tried.
    if (name == nullptr)
        return 0;
    // The hash is unsigned and the script sees a signed integer with the same bits, so large
    // hashes appear negative: 0xFFFFFFFF becomes -1.
    return int32_t(Animator::StringToHash(ManagedStringArg(name).ToUTF8().c_str()));
}

// A failing status (no graph, no such trigger, wrong type) goes to the
// reporter, which stays silent: scripts probe triggers freely.
template <int32_t (Animator::*Call)(uint32_t)> void TriggerCall(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator* animator = Self(self);
    // Kept in a named variable because its characters are needed twice, for the hash and for the
    // report after the call.
    const CoreString utf8 = ManagedStringArg(name).ToUTF8();
    const int32_t status = (animator->*Call)(Animator::StringToHash(utf8.c_str()));
    // 1 is the only success value; every other status is passed to the reporter together with the
    // name, which the hash alone could not give back.
    if (status != 1)
        Animator::ReportParameterError(status, utf8.c_str());
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    TriggerCall<&Animator::SetTrigger>(self, name);
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    TriggerCall<&Animator::ResetTrigger>(self, name);
}
} // namespace

// clang-format off
#define ZZ_ANIMATOR_BINDINGS(ROW)                                                                                      \
    ROW("ZazavEngine.Animator::get_runtimeAnimatorController", Animator_get_runtimeAnimatorController)                 \
    ROW("ZazavEngine.Animator::StringToHash", Animator_StringToHash)                                                   \
    ROW("ZazavEngine.Animator::SetTriggerString", Animator_SetTriggerString)                                           \
    ROW("ZazavEngine.Animator::ResetTriggerString", Animator_ResetTriggerString)
// clang-format on

namespace
{
// Builds the table from the rows above; a binding without a row there is not part of it.
ZZ_DEFINE_BINDING_TABLE(GetAnimatorBindingRows, ZZ_ANIMATOR_BINDINGS)
}

// Registering the rows also installs the behaviour methods' slots and the
// invoker, before any script cache is built.
const BindingTable& GetAnimatorBindings()
{
    // Repeated calls find the work done and only return the table.
    InstallBehaviourInvoker();
    return GetAnimatorBindingRows();
}
