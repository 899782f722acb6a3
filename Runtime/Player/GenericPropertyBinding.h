#pragma once

// A table-driven animation binding: a module registers a few float or bool
// properties of its objects by name, type code, getter and setter, and the
// animation system binds curves to them by the CRC-32 of the name.

#include <cstdint>

#include "Runtime/Player/AnimationBindingInterface.h"

class GenericPropertyBinding final : public IAnimationBinding
{
public:
    typedef float (*Getter)(void* target, const BoundCurve& bind);
    typedef void (*Setter)(void* target, float value);

    enum
    {
        kMaxProperties = 16
    };

    // A property past the 16th logs an error and is not registered (false).
    bool RegisterProperty(const char* name, int32_t typeCode, Getter getter, Setter setter);

    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    // Object curves: the generic properties are all floats, so nothing is set
    // and nothing is read.
    void SetObjectValue(const BoundCurve&, int32_t) const {}
    int32_t GetObjectValue(const BoundCurve&) const { return 0; }
    void SetPPtrValue(const BoundCurve& bind, int32_t instanceID) const override { SetObjectValue(bind, instanceID); }
    int32_t GetPPtrValue(const BoundCurve& bind) const override { return GetObjectValue(bind); }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const override;

    uint32_t GetPropertyCount() const { return m_Count; }

private:
    uint32_t m_Hashes[kMaxProperties] = {};
    Getter m_Getters[kMaxProperties] = {};
    Setter m_Setters[kMaxProperties] = {};
    int32_t m_TypeCodes[kMaxProperties] = {};
    uint32_t m_Count = 0;
};

// The hash the animation system keeps for attribute names: CRC-32 of the
// name's bytes without the terminating zero.
uint32_t ComputeAttributeNameHash(const char* name);

// The renderer's animatable "m_ReceiveShadows" (type code 100001). The
// renderer module supplies the flag's accessors, creates the binding at
// start-up and hands it to the animation module for Renderer (persistent
// type id 25) as custom binding kind 26; it frees it at shutdown.
enum
{
    kReceiveShadowsTypeCode = 100001,
    kRendererPersistentTypeID = 25,
    kRendererCustomBindingKind = 26,
};

struct RendererShadowAccess
{
    bool (*getReceiveShadows)(void* renderer) = nullptr;
    void (*setReceiveShadows)(void* renderer, bool receive) = nullptr;
};

// Memory label Animation; free with DestroyRendererAnimationBinding.
GenericPropertyBinding* CreateRendererAnimationBinding(const RendererShadowAccess& access);
void DestroyRendererAnimationBinding(GenericPropertyBinding* binding);

// The curve value's meaning: on beyond 0.001 either way, off otherwise.
inline bool CurveValueTurnsOn(float value)
{
    return value < -0.001f || value > 0.001f;
}
