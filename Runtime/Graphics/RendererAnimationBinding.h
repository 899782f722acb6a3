#pragma once

// The animation bindings of every Renderer (class 25): which material sits
// in a slot ("m_Materials.Array.data[N]", object-reference curves, kind 21),
// material property values through the renderer's own property sheet
// ("material." + name [+ "." + one of r g b a x y z w], kind 22) so shared
// materials stay untouched, and "m_ReceiveShadows" (kind 26). Registered
// with the animation module only when it is present.

#include <cstdint>

#include "Runtime/Player/AnimationBindingInterface.h"

class Renderer;

class RendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bind, int32_t instanceID) const override;
    int32_t GetPPtrValue(const BoundCurve& bind) const override;
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const override;
    const char* SerializedPropertyPathToCurveAttribute(void*, const char*) const override { return ""; }
    const char* CurveAttributeToSerializedPath(void*, const GenericBinding&) const override { return ""; }
};

// The attribute word of a material-property curve.
enum MaterialBindingBits : uint32_t
{
    kMaterialBindingHashMask = 0x0FFFFFFFu,
    kMaterialBindingComponentShift = 28,
    kMaterialBindingComponentMask = 0x30000000u,
    kMaterialBindingColorBit = 0x40000000u,
    kMaterialBindingFloatBit = 0x80000000u,
};

class RendererMaterialAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const override;
    const char* SerializedPropertyPathToCurveAttribute(void*, const char*) const override { return ""; }
    const char* CurveAttributeToSerializedPath(void*, const GenericBinding&) const override { return ""; }
};

enum : int32_t
{
    kRendererBindingClassID = 25,
    kRendererMaterialSlotBindingKind = 21,
    kRendererMaterialPropertyBindingKind = 22,
    kRendererMaterialSlotValueKind = 21,
};

// What the real-time GI module installs to hear of a renderer's animated
// "_EmissionColor" (its blue component is written last).
typedef void (*RendererEmissionChangedFunction)(Renderer& renderer, const float color[4]);
void SetRendererEmissionChangedFunction(RendererEmissionChangedFunction function);

void RegisterRendererAnimationBindings();
void UnregisterRendererAnimationBindings();
