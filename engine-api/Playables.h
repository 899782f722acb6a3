/*
 * Declares the value and class types through which scripts build and drive a playable graph,
 * together with the native call slots they use. Most operations end in Playable, which passes its
 * own address to a slot; creating, destroying, connecting and disconnecting use slots on Playables
 * and the mixer. The wrapper types hold one Playable and forward to it, so index checks and
 * exceptions behave the same through each of them. For script-derived playables order matters:
 * SetHandle has to run before Construct, which raises if the handle is not valid.
 */
#pragma once

// The playable graph seen from scripts (ZazavEngine.Experimental.Director):
// the handle value Playable, the static Playables, the plain mixer
// GenericMixerPlayable, and the script-derived classes CustomAnimationPlayable
// and ScriptPlayable whose callbacks the engine calls by name. A handle is a
// native record pointer and a version; the bindings decide validity.

#include <cstdint>

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
// Declared only by name, since the register functions take it by reference and this header needs
// nothing more of it.
class ImageBuilder;
}

namespace ZazavEngine::Experimental::Director
{
// Crosses the native boundary as an int32_t. Playable::get_state casts the engine's number without
// checking it, so a value outside these two would pass through unchanged.
enum class PlayState : int32_t
{
    Paused = 0,
    Playing = 1,
};

// The frame-info record the callbacks receive (32 bytes).
struct FrameData
{
    // The order and sizes of the members are the record's layout: offsets 0, 4, 8, 16, 24 and 28.
    // Moving or resizing one shifts what the callbacks read.
    int32_t m_UpdateId;
    // Spells out the gap that puts m_Time at offset 8, where a double is aligned.
    int32_t m_Padding0;
    double m_Time;
    double m_LastTime;
    float m_TimeScale;
    // Fills the record up to 32 bytes, a multiple of the 8-byte alignment of its doubles.
    int32_t m_Padding1;

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

struct Playable;

// A macro and not a constant, so that the compiler can join it with the neighbouring literals into
// one signature string.
#define ZZ_PLAYABLE_NAME "ZazavEngine.Experimental.Director.Playable"
// The trailing & marks a by-reference parameter in the signature; on the C++ side it is a
// Playable*.
#define ZZ_PLAYABLE_REF "ZazavEngine.Experimental.Director.Playable&"
// Each entry gives a slot name, the signature text of the managed call and the C++ function type.
// Text and type have to be changed together: System.Int32 and PlayState pair with int32_t,
// System.Single with float, System.Double with double. An added entry needs the line-continuation
// backslash on each line except the last of the list.
#define ZZ_PLAYABLE_INTERNAL_CALLS(ICALL)                                                                              \
    ICALL(s_IsValidInternal, ZZ_PLAYABLE_NAME "::INTERNAL_CALL_IsValidInternal(" ZZ_PLAYABLE_REF ")",                 \
          int32_t(Playable*))                                                                                          \
    ICALL(s_GetPlayStateInternal, ZZ_PLAYABLE_NAME "::INTERNAL_CALL_GetPlayStateInternal(" ZZ_PLAYABLE_REF ")",       \
          int32_t(Playable*))                                                                                          \
    ICALL(s_SetPlayStateInternal,                                                                                      \
          ZZ_PLAYABLE_NAME "::INTERNAL_CALL_SetPlayStateInternal(" ZZ_PLAYABLE_REF                                    \
                           ",ZazavEngine.Experimental.Director.PlayState)",                                           \
          void(Playable*, int32_t))                                                                                    \
    ICALL(s_GetTimeInternal, ZZ_PLAYABLE_NAME "::INTERNAL_CALL_GetTimeInternal(" ZZ_PLAYABLE_REF ")",                 \
          double(Playable*))                                                                                           \
    ICALL(s_SetTimeInternal, ZZ_PLAYABLE_NAME "::INTERNAL_CALL_SetTimeInternal(" ZZ_PLAYABLE_REF ",System.Double)",   \
          void(Playable*, double))                                                                                     \
    ICALL(s_GetDurationInternal, ZZ_PLAYABLE_NAME "::INTERNAL_CALL_GetDurationInternal(" ZZ_PLAYABLE_REF ")",         \
          double(Playable*))                                                                                           \
    ICALL(s_SetDurationInternal,                                                                                       \
          ZZ_PLAYABLE_NAME "::INTERNAL_CALL_SetDurationInternal(" ZZ_PLAYABLE_REF ",System.Double)",                  \
          void(Playable*, double))                                                                                     \
    ICALL(s_GetInputCountInternal, ZZ_PLAYABLE_NAME "::INTERNAL_CALL_GetInputCountInternal(" ZZ_PLAYABLE_REF ")",     \
          int32_t(Playable*))                                                                                          \
    ICALL(s_GetOutputCountInternal, ZZ_PLAYABLE_NAME "::INTERNAL_CALL_GetOutputCountInternal(" ZZ_PLAYABLE_REF ")",   \
          int32_t(Playable*))                                                                                          \
    ICALL(s_GetInputInternal,                                                                                          \
          ZZ_PLAYABLE_NAME "::INTERNAL_CALL_GetInputInternal(" ZZ_PLAYABLE_REF ",System.Int32," ZZ_PLAYABLE_REF ")",  \
          void(Playable*, int32_t, Playable*))                                                                         \
    ICALL(s_GetOutputInternal,                                                                                         \
          ZZ_PLAYABLE_NAME "::INTERNAL_CALL_GetOutputInternal(" ZZ_PLAYABLE_REF ",System.Int32," ZZ_PLAYABLE_REF ")", \
          void(Playable*, int32_t, Playable*))                                                                         \
    ICALL(s_SetInputWeightFromIndexInternal,                                                                           \
          ZZ_PLAYABLE_NAME "::INTERNAL_CALL_SetInputWeightFromIndexInternal(" ZZ_PLAYABLE_REF                         \
                           ",System.Int32,System.Single)",                                                             \
          void(Playable*, int32_t, float))                                                                             \
    ICALL(s_GetInputWeightInternal,                                                                                    \
          ZZ_PLAYABLE_NAME "::INTERNAL_CALL_GetInputWeightInternal(" ZZ_PLAYABLE_REF ",System.Int32)",                \
          float(Playable*, int32_t))

// A small value that refers to a native record. Copies carry the same pointer and version, so an
// operation through one copy acts on the same playable as the others. Playable{} has a null
// pointer and version 0, and serves as the blank that native calls fill in.
struct Playable
{
    // Opaque here: it is stored, hashed and handed to the engine, but not dereferenced.
    void* m_Handle;
    // Travels with the pointer. Two handles with the same pointer but different versions have
    // different hash codes, so Equals tells them apart.
    int32_t m_Version;

    ZZ_INTERNAL_CALLS(ZZ_PLAYABLE_INTERNAL_CALLS)

    static bool IsValidInternal(Playable* self) { return s_IsValidInternal(self) != 0; }
    // Writes its result through out, which must point to a Playable that the caller owns.
    static void GetInputInternal(Playable* self, int32_t index, Playable* out) { s_GetInputInternal(self, index, out); }
    static float GetInputWeightInternal(Playable* self, int32_t index) { return s_GetInputWeightInternal(self, index); }
    // Does no bounds check of its own; SetInputWeight makes the check and then calls this.
    static void SetInputWeightFromIndexInternal(Playable* self, int32_t index, float weight)
    {
        s_SetInputWeightFromIndexInternal(self, index, weight);
    }

    // Not const, like the other native-backed members, because the slots take a plain Playable*.
    bool IsValid() { return IsValidInternal(this); }
    // Leaves m_Handle and m_Version as they are on the C++ side, so ask IsValid afterwards instead
    // of testing the pointer for null.
    void Destroy();
    // Read from the engine on each call; no copy of the state is kept in the handle.
    PlayState get_state() { return PlayState(s_GetPlayStateInternal(this)); }
    void set_state(PlayState state) { s_SetPlayStateInternal(this, int32_t(state)); }
    double get_time() { return s_GetTimeInternal(this); }
    void set_time(double time) { s_SetTimeInternal(this, time); }
    double get_duration() { return s_GetDurationInternal(this); }
    void set_duration(double duration) { s_SetDurationInternal(this, duration); }
    // Asked of the engine each time. SetInputs depends on that, because its loops must see the
    // count after slots have been added.
    int32_t get_inputCount() { return s_GetInputCountInternal(this); }
    int32_t get_outputCount() { return s_GetOutputCountInternal(this); }
    // Returns a fresh handle by value. A slot may have no source, which is why SetInput tests the
    // result with IsValid before disconnecting it.
    Playable GetInput(int32_t index);
    Playable GetOutput(int32_t index);
    // Passes the index straight to the engine, whereas SetInputWeight checks it first and raises.
    float GetInputWeight(int32_t index) { return GetInputWeightInternal(this, index); }
    void SetInputWeight(int32_t index, float weight);
    // Allocates a new script array with one handle per input, in slot order.
    script::ArrayOf<Playable> GetInputs();
    // The strict form, in which -1 is rejected like other negative indexes.
    void CheckInputBounds(int32_t index) { CheckInputBounds(index, false); }
    // acceptAny lets -1 through and changes nothing else; -2 still raises.
    void CheckInputBounds(int32_t index, bool acceptAny);
    // By hash code, so two playables whose codes collide compare equal.
    bool Equals(script::Object* other);
    // Keeps the low 32 bits of the pointer and XORs in the version. Pointer 0x100002000 with
    // version 3 gives 0x2000 ^ 3 = 0x2003, and pointer 0x2002 with version 1 gives 0x2003 as well,
    // which is how different handles can collide.
    int32_t GetHashCode() const { return int32_t(uint32_t(reinterpret_cast<uintptr_t>(m_Handle))) ^ m_Version; }

    // Static, with both ends given explicitly. Source comes before target in the handles and in
    // the ports, so keep the two pairs in the same order.
    static bool Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort);
    // Names only the target side, since an input port identifies the connection to cut. Raises if
    // the port is out of range.
    static void Disconnect(Playable target, int32_t inputPort);

    // The input-editing operations the animation playables and
    // CustomAnimationPlayable keep.
    int32_t AddInput(Playable input);
    // Raises for an index that is not an existing slot, and returns false when the engine refuses
    // the connection.
    bool SetInput(Playable source, int32_t index);
    // Slots beyond the end of sources are kept, but with weight 0, so inputCount does not tell how
    // many sources were given.
    bool SetInputs(script::ArrayOf<Playable> sources);
    // Disconnects the slot's source. An index out of range raises; false is not returned.
    bool RemoveInput(int32_t index);
    // Calls RemoveInput for each slot in ascending order, and returns true for a playable without
    // inputs.
    bool RemoveAllInputs();
};

struct GenericMixerPlayable;

// CastToInternal differs from the rest: it takes the handle as a separate System.IntPtr and
// System.Int32, not as a Playable&. Its argument order is therefore pointer first, then version.
#define ZZ_PLAYABLES_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_CastToInternal,                                                                                            \
          "ZazavEngine.Experimental.Director.Playables::CastToInternal(System.Type,System.IntPtr,System.Int32)",       \
          script::Object*(script::Object*, void*, int32_t))                                                            \
    ICALL(s_InternalDestroy, "ZazavEngine.Experimental.Director.Playables::INTERNAL_CALL_InternalDestroy(" ZZ_PLAYABLE_REF ")", \
          void(Playable*))                                                                                             \
    ICALL(s_ConnectInternal,                                                                                           \
          "ZazavEngine.Experimental.Director.Playables::INTERNAL_CALL_ConnectInternal(" ZZ_PLAYABLE_REF               \
          "," ZZ_PLAYABLE_REF ",System.Int32,System.Int32)",                                                           \
          int32_t(Playable*, Playable*, int32_t, int32_t))                                                             \
    ICALL(s_DisconnectInternal,                                                                                        \
          "ZazavEngine.Experimental.Director.Playables::INTERNAL_CALL_DisconnectInternal(" ZZ_PLAYABLE_REF            \
          ",System.Int32)",                                                                                            \
          void(Playable*, int32_t))

// Holds static members only. The Internal functions call the slots directly, without bounds
// checks, and Playable's methods are built on them; the public forms go the other way and call
// Playable's methods.
class Playables : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_PLAYABLES_INTERNAL_CALLS)

    static script::Object* CastTo(script::Object* type, Playable playable)
    {
        // Splits the handle because the slot takes its two parts. The result is a plain script
        // object, so the caller has to convert it to the type it asked for.
        return s_CastToInternal(type, playable.m_Handle, playable.m_Version);
    }
    // Takes a pointer where the public Destroy takes a value; Playable::Destroy passes its own
    // address here.
    static void InternalDestroy(Playable* playable) { s_InternalDestroy(playable); }
    // AddInput passes -1 for both ports, and SetInput passes -1 for the source port only. The
    // engine's int32_t answer becomes a bool, with any nonzero value counting as success.
    static bool ConnectInternal(Playable* source, Playable* target, int32_t sourceOutputPort, int32_t targetInputPort)
    {
        return s_ConnectInternal(source, target, sourceOutputPort, targetInputPort) != 0;
    }
    // Gives no result and makes no index check, so callers check the port first, as
    // Playable::Disconnect does.
    static void DisconnectInternal(Playable* target, int32_t inputPort) { s_DisconnectInternal(target, inputPort); }

    // The static forms of Playable's operations.
    static bool IsValid(Playable playable) { return playable.IsValid(); }
    // Works on a by-value copy, so the caller's Playable keeps its pointer and version after the
    // call.
    static void Destroy(Playable playable) { playable.Destroy(); }
    static int32_t GetInputCount(Playable playable) { return playable.get_inputCount(); }
    static Playable GetInput(Playable playable, int32_t index) { return playable.GetInput(index); }
    static float GetInputWeight(Playable playable, int32_t index) { return playable.GetInputWeight(index); }
    // Raises for an index out of range, because it goes through the checking
    // Playable::SetInputWeight.
    static void SetInputWeight(Playable playable, int32_t index, float weight)
    {
        playable.SetInputWeight(index, weight);
    }
    static bool Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort)
    {
        // Goes to Playable::Connect, which comes back to ConnectInternal above; the names are
        // close, but the calls do not loop.
        return Playable::Connect(source, target, sourceOutputPort, targetInputPort);
    }
    static void Disconnect(Playable target, int32_t inputPort) { Playable::Disconnect(target, inputPort); }
};

// The slot takes the whole mixer by reference and fills it in, instead of returning a handle.
#define ZZ_GENERIC_MIXER_PLAYABLE_INTERNAL_CALLS(ICALL)                                                                \
    ICALL(s_InternalCreate,                                                                                            \
          "ZazavEngine.Experimental.Director.GenericMixerPlayable::InternalCreate("                                   \
          "ZazavEngine.Experimental.Director.GenericMixerPlayable&)",                                                  \
          void(GenericMixerPlayable*))

// Wraps one Playable and nothing else. Inputs and weights are reached by converting the mixer to a
// Playable first.
struct GenericMixerPlayable
{
    Playable handle;

    ZZ_INTERNAL_CALLS(ZZ_GENERIC_MIXER_PLAYABLE_INTERNAL_CALLS)

    static GenericMixerPlayable Create()
    {
        // Zeroed first, so the mixer holds a null handle and version 0 until the engine fills it.
        GenericMixerPlayable mixer{};
        s_InternalCreate(&mixer);
        return mixer;
    }
    void Destroy() { handle.Destroy(); }
    // Registered as op_Implicit. It copies the handle, so the mixer and the resulting Playable
    // refer to the same native record.
    static Playable ToPlayable(GenericMixerPlayable mixer) { return mixer.handle; }
};

// The animation playables' managed values: one Playable each, with the
// members they keep (their nodes come with the animation playables).
struct AnimationPlayableValue
{
    // The only data. The derived types add none, so they all share this layout.
    Playable handle;

    // The handle itself, by value, the same as ToPlayable gives.
    Playable get_node() const { return handle; }
    bool IsValid() { return handle.IsValid(); }
    int32_t get_inputCount() { return handle.get_inputCount(); }
    Playable GetInput(int32_t index) { return handle.GetInput(index); }
    // Compares by the handle's hash code, so a boxed Playable with the same handle is equal to
    // this value even though its type differs.
    bool Equals(script::Object* other) { return handle.Equals(other); }
    int32_t GetHashCode() const { return handle.GetHashCode(); }
    int32_t AddInput(Playable input) { return handle.AddInput(input); }
    bool SetInput(Playable source, int32_t index) { return handle.SetInput(source, index); }
    bool SetInputs(script::ArrayOf<Playable> sources) { return handle.SetInputs(sources); }
    bool RemoveInput(int32_t index) { return handle.RemoveInput(index); }
    bool RemoveAllInputs() { return handle.RemoveAllInputs(); }
};

// Makes one distinct type per name and declares its register function, which the .cpp file defines
// through a macro of its own. A name added here needs a matching line there. ToPlayable sits in
// each struct, not in the base, because the conversion must take that exact type.
#define ZZ_ANIMATION_PLAYABLE_VALUE(Name)                                                                              \
    struct Name : AnimationPlayableValue                                                                               \
    {                                                                                                                  \
        ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)                                                                        \
        static Playable ToPlayable(Name value) { return value.handle; }                                                \
    };                                                                                                                 \
    void Register##Name(script::ImageBuilder& image);
ZZ_ANIMATION_PLAYABLE_VALUE(AnimationPlayable)
ZZ_ANIMATION_PLAYABLE_VALUE(AnimationClipPlayable)
ZZ_ANIMATION_PLAYABLE_VALUE(AnimationMixerPlayable)
ZZ_ANIMATION_PLAYABLE_VALUE(AnimationLayerMixerPlayable)
ZZ_ANIMATION_PLAYABLE_VALUE(AnimationOffsetPlayable)
#undef ZZ_ANIMATION_PLAYABLE_VALUE

// Script playables: the engine makes the object, sets its handle through
// SetHandle, then runs the constructor.
class CustomAnimationPlayable : public script::Object
{
public:
    // Null pointer and version 0 until SetHandle runs, which is the state Construct has to
    // recognise as not made by the engine.
    Playable handle{};

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // Refuses an object the engine did not make.
    void Construct();
    // Returns a copy; changing its fields does not affect this object's handle.
    Playable get_playable() const { return handle; }
    // Takes the version before the pointer, the reverse of the order in Playable. Both parts must
    // be set before Construct runs, since it asks the engine whether the handle is valid.
    void SetHandle(int32_t version, void* nativeHandle)
    {
        handle.m_Handle = nativeHandle;
        handle.m_Version = version;
    }
    // Destroys the native playable behind the handle. The script object remains, and its stored
    // handle is not cleared.
    void Destroy() { handle.Destroy(); }
    static Playable ToPlayable(CustomAnimationPlayable* self);

    // The default callbacks do nothing, so a subclass overrides only the ones it needs.
    virtual void PrepareFrame(FrameData) {}
    virtual void ProcessFrame(FrameData, script::Object*) {}
    virtual void OnSetTime(float) {}

    // From here on the members forward to the handle and keep no state of their own, so bounds
    // checks and exceptions are the ones Playable raises.
    int32_t get_inputCount() { return handle.get_inputCount(); }
    Playable GetInput(int32_t index) { return handle.GetInput(index); }
    int32_t get_outputCount() { return handle.get_outputCount(); }
    Playable GetOutput(int32_t index) { return handle.GetOutput(index); }
    float GetInputWeight(int32_t index) { return handle.GetInputWeight(index); }
    void SetInputWeight(int32_t index, float weight) { handle.SetInputWeight(index, weight); }
    PlayState get_state() { return handle.get_state(); }
    void set_state(PlayState state) { handle.set_state(state); }
    double get_time() { return handle.get_time(); }
    void set_time(double time) { handle.set_time(time); }
    double get_duration() { return handle.get_duration(); }
    void set_duration(double duration) { handle.set_duration(duration); }
    int32_t AddInput(Playable input) { return handle.AddInput(input); }
    bool SetInput(Playable source, int32_t index) { return handle.SetInput(source, index); }
    bool SetInputs(script::ArrayOf<Playable> sources) { return handle.SetInputs(sources); }
    bool RemoveInput(int32_t index) { return handle.RemoveInput(index); }
    bool RemoveAllInputs() { return handle.RemoveAllInputs(); }
};

// Adds no behaviour to its base. It repeats Construct so that the constructor can be registered
// for this type, and the same handle check applies.
class ScriptPlayable : public CustomAnimationPlayable
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    void Construct() { CustomAnimationPlayable::Construct(); }
};

// Registers PlayState, FrameData, Playable, Playables, GenericMixerPlayable,
// CustomAnimationPlayable and ScriptPlayable.
void RegisterPlayables(script::ImageBuilder& image);
// The separate steps of RegisterPlayables, declared in the order in which it runs them.
void RegisterPlayState(script::ImageBuilder& image);
void RegisterFrameData(script::ImageBuilder& image);
void RegisterPlayable(script::ImageBuilder& image);
void RegisterPlayablesClass(script::ImageBuilder& image);
void RegisterGenericMixerPlayable(script::ImageBuilder& image);
void RegisterCustomAnimationPlayable(script::ImageBuilder& image);
void RegisterScriptPlayable(script::ImageBuilder& image);
} // namespace ZazavEngine::Experimental::Director
