/*
 * Implements the playable handle's operations on top of the engine's native calls, and describes
 * the playable types to the script image. Input edits mostly follow one path: check the index
 * against the current inputs, disconnect what is there, then connect through
 * Playables::ConnectInternal. Bad indexes and a refused AddInput surface as script exceptions,
 * while SetInput and SetInputs report a refused connection through their bool result. The graph
 * itself lives behind the handle, so counts and inputs are asked for again instead of being cached
 * here. The registration half binds these methods under the names scripts use, and Equals depends
 * on one of those names, GetHashCode.
 */
#include "engine-api/Playables.h"

#include <cstdio>
#include <string>

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::Experimental::Director
{
namespace
{
// Shared by the registrations below. It has to agree with the namespace spelled out in the
// internal-call signatures in the header.
const char* const kNamespace = "ZazavEngine.Experimental.Director";

// Marked noreturn because CheckInputBounds relies on it: code after a failed check must not run.
[[noreturn]] void RaiseIndexOutOfRange(const char* message)
{
    script::RaiseCorlib("System", "IndexOutOfRangeException", message);
}
} // namespace

// The destroy binding belongs to Playables, so the call goes there with this handle's address.
void Playable::Destroy()
{
    Playables::InternalDestroy(this);
}

// Starts from a zeroed handle that the native call fills through its last argument. The index is
// passed on without a bounds check; callers that need an exception for a bad index call
// CheckInputBounds first.
Playable Playable::GetInput(int32_t index)
{
    Playable result{};
    GetInputInternal(this, index, &result);
    return result;
}

// Same pattern as GetInput, on the output side, where CheckInputBounds does not apply because it
// counts inputs.
Playable Playable::GetOutput(int32_t index)
{
    Playable result{};
    s_GetOutputInternal(this, index, &result);
    return result;
}

// Raises for an index outside 0 to inputCount - 1 before the engine sees the weight. With three
// inputs, 2 passes and 3 raises.
void Playable::SetInputWeight(int32_t index, float weight)
{
    CheckInputBounds(index);
    SetInputWeightFromIndexInternal(this, index, weight);
}

// Takes a snapshot: later changes to the graph do not alter the returned array. The count is read
// once, so the array length and the loop limit agree.
script::ArrayOf<Playable> Playable::GetInputs()
{
    const int32_t count = get_inputCount();
    // A negative count from the engine gives an empty array, and the loop below then does not run.
    script::ArrayOf<Playable> inputs = script::ArrayOf<Playable>::New(count < 0 ? 0 : count);
    for (int32_t i = 0; i < count; ++i)
        inputs[i] = GetInput(i);
    return inputs;
}

// The gate in front of the input edits: it returns quietly for a usable index and raises
// IndexOutOfRangeException otherwise. With acceptAny, -1 is accepted even when there are no
// inputs; without it, -1 fails the negative test like other negative values.
void Playable::CheckInputBounds(int32_t index, bool acceptAny)
{
    if (index == -1 && acceptAny)
        return;
    if (index < 0)
        RaiseIndexOutOfRange("Index must be greater than 0");
    // GetInputs turns a negative native count into an empty array, so the count is at least 0 here
    // and an empty playable rejects index 0.
    const int32_t count = GetInputs().Length();
    if (index < count)
        return;
    const std::string message = "inputIndex " + std::to_string(index) + " is greater than the number of available inputs (" +
                                std::to_string(count) + ").";
    RaiseIndexOutOfRange(message.c_str());
}

// Compares hash codes, not types: an object of another class is equal if its GetHashCode gives the
// same number. Null is never equal.
bool Playable::Equals(script::Object* other)
{
    if (other == nullptr)
        return false;
    // The other object's own GetHashCode, as a virtual call would pick it.
    int32_t code = script::ObjectGetHashCode(other);
    script::Class* klass = script::ObjectGetClass(other);
    // The code taken above stays in use when the class has no GetHashCode without parameters or
    // when the call gives back null.
    if (script::Method* hash = script::ClassGetMethodFromName(klass, "GetHashCode", 0))
    {
        // An exception thrown by the script's GetHashCode is passed on to the caller of Equals
        // instead of being read as unequal.
        script::Object* exception = nullptr;
        script::Object* boxed = script::MethodInvokeOnObject(hash, other, nullptr, &exception);
        if (exception != nullptr)
            script::Raise(exception);
        if (boxed != nullptr)
            code = *static_cast<int32_t*>(script::Unbox(boxed));
    }
    return code == GetHashCode();
}

// Source and target are by-value copies, and the engine receives the addresses of those copies.
// Ports go on unchecked; a refused connection comes back as false, not as an exception.
bool Playable::Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    return Playables::ConnectInternal(&source, &target, sourceOutputPort, targetInputPort);
}

// The port must name an existing input of the target, otherwise the bounds check raises and
// nothing is disconnected.
void Playable::Disconnect(Playable target, int32_t inputPort)
{
    target.CheckInputBounds(inputPort);
    Playables::DisconnectInternal(&target, inputPort);
}

// Passes -1 for both ports instead of choosing a slot, then takes the new input to be the last
// one. If the count goes from 2 to 3, the result is 2. A refusal raises, so a returned index means
// the connection was made.
int32_t Playable::AddInput(Playable input)
{
    if (!Playables::ConnectInternal(&input, this, -1, -1))
        script::RaiseInvalidOperation("AddInput Failed. Either the connected playable is incompatible or this "
                                      "AnimationPlayable type doesn't support adding inputs");
    return get_inputCount() - 1;
}

// Replaces the source of an existing slot; it cannot add a slot, since an index equal to
// inputCount raises.
bool Playable::SetInput(Playable source, int32_t index)
{
    CheckInputBounds(index);
    // The old source has to leave before the new one is connected. A false result therefore does
    // not bring the old source back.
    if (GetInput(index).IsValid())
        Disconnect(*this, index);
    return Playables::ConnectInternal(&source, this, -1, index);
}

// Replaces the whole input list: it disconnects each slot, connects the sources in order with
// weight 1, and gives leftover slots weight 0. The result is true if at least one source
// connected, so an empty array gives false.
bool Playable::SetInputs(script::ArrayOf<Playable> sources)
{
    for (int32_t i = 0; i < get_inputCount(); ++i)
    {
        CheckInputBounds(i);
        Playables::DisconnectInternal(this, i);
    }
    bool result = false;
    int32_t i = 0;
    for (int32_t s = 0; s < sources.Length(); ++s, ++i)
    {
        Playable source = sources[s];
        // Existing slots are reused first, and -1 is passed once they run out. With two slots and
        // three sources the ports are 0, 1 and -1. The count is read again for each source because
        // connecting may add a slot.
        result |= Playables::ConnectInternal(&source, this, -1, i < get_inputCount() ? i : -1);
        // Raises if slot i does not exist even after the connection attempt, so no weight is sent
        // for a missing slot.
        CheckInputBounds(i);
        s_SetInputWeightFromIndexInternal(this, i, 1.0f);
    }
    // Carries on from the i left by the loop above: with three slots and one source, slots 1 and 2
    // get weight 0.
    for (; i < get_inputCount(); ++i)
    {
        CheckInputBounds(i);
        s_SetInputWeightFromIndexInternal(this, i, 0.0f);
    }
    return result;
}

// Failure shows up as the exception from the bounds check, so a normal return is true.
bool Playable::RemoveInput(int32_t index)
{
    CheckInputBounds(index);
    Disconnect(*this, index);
    return true;
}

// The count is read once, and the loop depends on it not shrinking as inputs are disconnected:
// RemoveInput checks each index against the current count and would raise for the later ones.
bool Playable::RemoveAllInputs()
{
    const int32_t count = get_inputCount();
    for (int32_t i = 0; i < count; ++i)
        RemoveInput(i);
    return true;
}

// Runs after SetHandle when the engine makes the object, so a valid handle is the sign of proper
// creation. An object made with plain new still has its zeroed handle.
void CustomAnimationPlayable::Construct()
{
    if (handle.IsValid())
        return;
    // Takes the class of the actual object, so the message names the script's own subclass.
    const char* name = script::ClassGetName(script::ObjectGetClass(this));
    // snprintf cuts the text to fit the buffer, terminator included, so a very long class name
    // shortens the message instead of overrunning it.
    char message[1024];
    std::snprintf(message, sizeof message,
                  "%s must be instantiated using the Playable.Create method instead of new %s. Use %s.Create() or "
                  "Playables.Create<%s>() instead.",
                  name, name, name, name);
    script::RaiseInvalidOperation(message);
}

// Static and given a pointer because the conversion can be applied to a null reference, which has
// to raise before the handle is read.
Playable CustomAnimationPlayable::ToPlayable(CustomAnimationPlayable* self)
{
    if (self == nullptr)
        script::RaiseNullReference(nullptr);
    return self->handle;
}

void RegisterPlayState(script::ImageBuilder& image)
{
    image.Enum<PlayState>(kNamespace, "PlayState");
}

// The two padding members are left out, since they only hold the layout.
void RegisterFrameData(script::ImageBuilder& image)
{
    image.ValueType<FrameData>(kNamespace, "FrameData")
        .Field("m_UpdateId", &FrameData::m_UpdateId, script::kFieldPrivate)
        .Field("m_Time", &FrameData::m_Time, script::kFieldPrivate)
        .Field("m_LastTime", &FrameData::m_LastTime, script::kFieldPrivate)
        .Field("m_TimeScale", &FrameData::m_TimeScale, script::kFieldPrivate);
}

// GetHashCode must stay registered under that name with no parameters: Equals looks it up that way
// on the other object's class. The casts on CheckInputBounds choose between its two overloads.
void RegisterPlayable(script::ImageBuilder& image)
{
    image.ValueType<Playable>(kNamespace, "Playable")
        .Field("m_Handle", &Playable::m_Handle, script::kFieldPrivate)
        .Field("m_Version", &Playable::m_Version, script::kFieldPrivate)
        .Method(ZZ_MEMBER(Playable, IsValid))
        .Method(ZZ_MEMBER(Playable, Destroy))
        .Property("state", &Playable::get_state, &Playable::set_state)
        .Property("time", &Playable::get_time, &Playable::set_time)
        .Property("duration", &Playable::get_duration, &Playable::set_duration)
        .Property("inputCount", &Playable::get_inputCount)
        .Property("outputCount", &Playable::get_outputCount)
        .Method(ZZ_MEMBER(Playable, GetInput))
        .Method(ZZ_MEMBER(Playable, GetOutput))
        .Method(ZZ_MEMBER(Playable, GetInputWeight))
        .Method(ZZ_MEMBER(Playable, SetInputWeight))
        .Method(ZZ_MEMBER(Playable, GetInputs))
        .Method("CheckInputBounds", static_cast<void (Playable::*)(int32_t)>(&Playable::CheckInputBounds))
        .Method("CheckInputBounds", static_cast<void (Playable::*)(int32_t, bool)>(&Playable::CheckInputBounds))
        .VirtualMethod(ZZ_MEMBER(Playable, Equals))
        .VirtualMethod(ZZ_MEMBER(Playable, GetHashCode))
        .Method(ZZ_MEMBER(Playable, Connect))
        .Method(ZZ_MEMBER(Playable, Disconnect))
        .Method(ZZ_MEMBER(Playable, AddInput))
        .Method(ZZ_MEMBER(Playable, SetInput))
        .Method(ZZ_MEMBER(Playable, SetInputs))
        .Method(ZZ_MEMBER(Playable, RemoveInput))
        .Method(ZZ_MEMBER(Playable, RemoveAllInputs));
}

void RegisterPlayablesClass(script::ImageBuilder& image)
{
    image.Class<Playables>(kNamespace, "Playables")
        .Method(ZZ_MEMBER(Playables, CastTo))
        .Method(ZZ_MEMBER(Playables, IsValid))
        .Method(ZZ_MEMBER(Playables, Destroy))
        .Method(ZZ_MEMBER(Playables, GetInputCount))
        .Method(ZZ_MEMBER(Playables, GetInput))
        .Method(ZZ_MEMBER(Playables, GetInputWeight))
        .Method(ZZ_MEMBER(Playables, SetInputWeight))
        .Method(ZZ_MEMBER(Playables, Connect))
        .Method(ZZ_MEMBER(Playables, Disconnect));
}

// op_Implicit is the .NET name for an implicit conversion, so scripts can pass a mixer where a
// Playable is expected.
void RegisterGenericMixerPlayable(script::ImageBuilder& image)
{
    image.ValueType<GenericMixerPlayable>(kNamespace, "GenericMixerPlayable")
        .Field("handle", &GenericMixerPlayable::handle, script::kFieldPrivate)
        .Method(ZZ_MEMBER(GenericMixerPlayable, Create))
        .Method(ZZ_MEMBER(GenericMixerPlayable, Destroy))
        .Method("op_Implicit", &GenericMixerPlayable::ToPlayable);
}

// The three frame callbacks are registered as virtual so that script subclasses can override them.
void RegisterCustomAnimationPlayable(script::ImageBuilder& image)
{
    using C = CustomAnimationPlayable;
    image.Class<C>(kNamespace, "CustomAnimationPlayable")
        .Field("handle", &C::handle, script::kFieldPrivate)
        .Constructor(&C::Construct)
        .Property("playable", &C::get_playable)
        .Method(ZZ_MEMBER(C, SetHandle))
        .Method(ZZ_MEMBER(C, Destroy))
        .Method("op_Implicit", &C::ToPlayable)
        .VirtualMethod(ZZ_MEMBER(C, PrepareFrame))
        .VirtualMethod(ZZ_MEMBER(C, ProcessFrame))
        .VirtualMethod(ZZ_MEMBER(C, OnSetTime))
        .Property("inputCount", &C::get_inputCount)
        .Property("outputCount", &C::get_outputCount)
        .Method(ZZ_MEMBER(C, GetInput))
        .Method(ZZ_MEMBER(C, GetOutput))
        .Method(ZZ_MEMBER(C, GetInputWeight))
        .Method(ZZ_MEMBER(C, SetInputWeight))
        .Property("state", &C::get_state, &C::set_state)
        .Property("time", &C::get_time, &C::set_time)
        .Property("duration", &C::get_duration, &C::set_duration)
        .Method(ZZ_MEMBER(C, AddInput))
        .Method(ZZ_MEMBER(C, SetInput))
        .Method(ZZ_MEMBER(C, SetInputs))
        .Method(ZZ_MEMBER(C, RemoveInput))
        .Method(ZZ_MEMBER(C, RemoveAllInputs));
}

// Only the parent and the constructor are given; the other members come from
// CustomAnimationPlayable.
void RegisterScriptPlayable(script::ImageBuilder& image)
{
    image.Class<ScriptPlayable>(kNamespace, "ScriptPlayable")
        .Parent(script::ClassOf<CustomAnimationPlayable>())
        .Constructor(&ScriptPlayable::Construct);
}

namespace
{
// Shared by the animation playable values. T must derive from AnimationPlayableValue, whose
// methods are bound directly, and must supply its own ToPlayable, since the conversion takes T
// itself.
template <class T> void RegisterAnimationPlayableValue(script::ImageBuilder& image, const char* name)
{
    using V = AnimationPlayableValue;
    image.ValueType<T>(kNamespace, name)
        .Field("handle", &T::handle, script::kFieldPrivate)
        .Property("node", &V::get_node)
        .Method("op_Implicit", &T::ToPlayable)
        .Method(ZZ_MEMBER(V, IsValid))
        .Property("inputCount", &V::get_inputCount)
        .Method(ZZ_MEMBER(V, GetInput))
        .VirtualMethod(ZZ_MEMBER(V, Equals))
        .VirtualMethod(ZZ_MEMBER(V, GetHashCode))
        .Method(ZZ_MEMBER(V, AddInput))
        .Method(ZZ_MEMBER(V, SetInput))
        .Method(ZZ_MEMBER(V, SetInputs))
        .Method(ZZ_MEMBER(V, RemoveInput))
        .Method(ZZ_MEMBER(V, RemoveAllInputs));
}
} // namespace

// Builds one register function per type and uses the type's name as its script name:
// AnimationClipPlayable gives RegisterAnimationClipPlayable, registered as
// "AnimationClipPlayable".
#define ZZ_REGISTER_ANIMATION_PLAYABLE_VALUE(Name)                                                                     \
    void Register##Name(script::ImageBuilder& image) { RegisterAnimationPlayableValue<Name>(image, #Name); }
ZZ_REGISTER_ANIMATION_PLAYABLE_VALUE(AnimationPlayable)
ZZ_REGISTER_ANIMATION_PLAYABLE_VALUE(AnimationClipPlayable)
ZZ_REGISTER_ANIMATION_PLAYABLE_VALUE(AnimationMixerPlayable)
ZZ_REGISTER_ANIMATION_PLAYABLE_VALUE(AnimationLayerMixerPlayable)
ZZ_REGISTER_ANIMATION_PLAYABLE_VALUE(AnimationOffsetPlayable)
#undef ZZ_REGISTER_ANIMATION_PLAYABLE_VALUE

void RegisterPlayables(script::ImageBuilder& image)
{
    // The animation playable values are not part of this sequence; each has its own register
    // function above. CustomAnimationPlayable goes before ScriptPlayable, which names it as its
    // parent.
    RegisterPlayState(image);
    RegisterFrameData(image);
    RegisterPlayable(image);
    RegisterPlayablesClass(image);
    RegisterGenericMixerPlayable(image);
    RegisterCustomAnimationPlayable(image);
    RegisterScriptPlayable(image);
}
} // namespace ZazavEngine::Experimental::Director
