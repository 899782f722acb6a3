#pragma once

// The animation system's binding interface as the modules that make their
// properties animatable see it. It moves to the animation module, with the
// full bound-curve and binding records, when that module lands; the fields
// here are the ones the bindings of this module read.

#include <cstdint>

struct BoundCurve
{
    void* targetObject = nullptr;
    uint32_t customBindingIndex = 0; // the property index BindValue gave out
    bool isPPtrCurve = false;        // an object-reference curve
};

struct GenericBinding
{
    uint32_t attribute = 0; // CRC-32 of the attribute name
    bool isPPtrCurve = false;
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
