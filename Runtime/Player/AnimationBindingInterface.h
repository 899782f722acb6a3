#pragma once

// The animation system's binding interface as the modules that make their
// properties animatable see it. It sits below the animation module so that
// the renderer, light and blend-shape modules can implement it; the
// animation module publishes IAnimation and keeps the registered bindings.

#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/Object.h"

class IAnimationBinding;
struct JobFence;

// The skin matrices of a skinned mesh over a flattened Animator's skeleton,
// computed by the animation module's job from the Animator's pose.
struct SkinMatricesJobData
{
    Object* animator;         // the Animator whose pose is read
    const int16_t* boneNodes; // skeleton node of each bone (MapBonesToAvatar)
    int boneCount;
    int16_t rootNode;            // the node the matrices are relative to
    const Matrix4x4f* bindposes; // per bone; null for none
    bool raw;                    // the skeleton's global matrices as they are
    Matrix4x4f* out;             // per bone
};
typedef void (*SkinMatricesJobFunction)(SkinMatricesJobData* data);

// One resolved animated value: where it is written, how (bind type: 0
// unbound, 5 float field, 6 bool field, 7 active state, 9 script reference,
// 20-30 custom), the custom binding that writes it and the object owning it
// (an Object pointer).
struct BoundCurve
{
    void* targetValue = nullptr;
    int32_t bindType = 0;
    IAnimationBinding* customBinding = nullptr;
    void* targetObject = nullptr;
    uint32_t customBindingIndex = 0; // the property index BindValue gave out
    bool isPPtrCurve = false;        // an object-reference curve
};

// One curve's binding as clips store it and custom bindings make it.
struct GenericBinding
{
    uint32_t path = 0;      // hash of the bound transform's path
    uint32_t attribute = 0; // hash of the animated attribute (CRC-32 of its name for custom bindings)
    PPtr<Object> script;
    uint16_t classID = 0;
    uint8_t customType = 0;
    uint8_t isPPtrCurve = 0;

    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};

class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() = default;

    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bind, int32_t instanceID) const = 0;
    virtual int32_t GetPPtrValue(const BoundCurve& bind) const = 0;
    virtual bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const = 0;
    // The value type code of the property, or -1 when the binding does not
    // bind; writes the property index on success.
    virtual int32_t BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const = 0;
    // Two further operations whose defaults answer an empty result.
    virtual const char* SerializedPropertyPathToCurveAttribute(void* target, const char* path) const
    {
        return nullptr;
    }
    virtual const char* CurveAttributeToSerializedPath(void* target, const GenericBinding& binding) const
    {
        return nullptr;
    }
};

// The animation module's interface as the renderers use it; GetIAnimation
// (Runtime/Objects/ModuleInterfaces.h) answers null while the module is
// absent, and then no binding is registered.
class IAnimation
{
public:
    virtual ~IAnimation() = default;
    // Bone path hashes to the skeleton node indices of an Animator without a
    // transform hierarchy; false with one (the bones are real transforms) or
    // when a hash names no node (logged).
    virtual bool MapBonesToAvatar(Object* animator, const uint32_t* hashes, int count, int16_t* outNodes) = 0;
    // Records the class's binding kind and stores the binding under it.
    virtual void RegisterBinding(int32_t classID, int32_t bindingKind, IAnimationBinding* binding) = 0;
    // The fence of the Animator's pose: jobs that read it depend on it and
    // store their own fence back into it. Null for no Animator.
    virtual JobFence* GetAnimatorFence(Object* animator) { return nullptr; }
    // Forgets the binding of that kind (class clean-up).
    virtual void UnregisterBinding(int32_t classID, int32_t bindingKind) {}

    // The skin-matrix job, installed by the animation module (null without).
    SkinMatricesJobFunction skinMatricesJob = nullptr;
};

// The animation states of an Animation component as the built-in
// multiplayer networking carries them: 12-byte records of {enabled flag in
// the first byte of 4, weight f32, time f32}.
class IAnimationStateNetworkProvider
{
public:
    static constexpr size_t kRecordSize = 12;
    virtual ~IAnimationStateNetworkProvider() = default;
    // States of the component (built first when needed).
    virtual int GetNetworkStateCount(Object& animation) = 0;
    // Writes min(count, states) records; answers how many.
    virtual int WriteNetworkStates(Object& animation, uint8_t* records, int count) = 0;
    // Applies the records to the first states in list order.
    virtual void ReadNetworkStates(Object& animation, const uint8_t* records, int count) = 0;
};
