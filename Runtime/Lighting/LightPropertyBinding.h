#pragma once

// The animation binding of Light: thirteen animatable properties, written
// through the light's own setters so copy on write and the derived values
// behave as for any other change.

#include "Runtime/Player/AnimationBindingInterface.h"

enum
{
    kLightPersistentTypeID = 108,
    kLightBindingKind = 25,
    kLightPropertyCount = 13,
    kFloatValueTypeCode = 100002,
    kBoolValueTypeCode = 100001,
};

class LightPropertyBinding final : public IAnimationBinding
{
public:
    LightPropertyBinding();

    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const override;

    // The property index of an attribute hash, -1 when it is not one of ours.
    int FindProperty(uint32_t hash) const;

private:
    uint32_t m_Hashes[kLightPropertyCount];
};

// Where the animation module takes bindings: per class id and binding kind
// (a null binding takes it back). The player's start-up installs the
// animation module's table before the classes initialise; without one the
// light's binding is not made.
typedef void (*AnimationBindingRegistrar)(int classID, int bindingKind, IAnimationBinding* binding);
void SetAnimationBindingRegistrar(AnimationBindingRegistrar registrar);
// The installed registrar, null without an animation module.
AnimationBindingRegistrar GetAnimationBindingRegistrar();

// Made by the Light class initialisation when a registrar is installed.
void CreateLightPropertyBinding();
void DestroyLightPropertyBinding();
LightPropertyBinding* GetLightPropertyBinding();
