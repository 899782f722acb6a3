#pragma once

// The animation binding of a SkinnedMeshRenderer's blend-shape weights:
// curve attributes "blendShape." + channel name bind, by the CRC-32 of the
// name, to the renderer's mesh channel of that name hash. Registered with
// the animation module (class 137, binding kind 20) when the renderer class
// initialises and the module is present.

#include <string>

#include "Runtime/Player/AnimationBindingInterface.h"

class BlendshapePropertyBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bind) const override;
    void SetFloatValue(const BoundCurve& bind, float value) const override;
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const char* attribute, bool pptrCurve, GenericBinding& outBinding) const override;
    int32_t BindValue(void* target, const GenericBinding& binding, uint32_t& outIndex) const override;
    const char* SerializedPropertyPathToCurveAttribute(void* target, const char* path) const override;
    const char* CurveAttributeToSerializedPath(void* target, const GenericBinding& binding) const override;

    // The string forms behind the two path operations (empty on failure).
    static std::string AttributeForPropertyPath(void* target, const char* path);
    static std::string PropertyPathForIndex(uint32_t index);

private:
    // The last answer of the two path operations; they are main-thread calls.
    mutable std::string m_Text;
};

enum : int32_t
{
    kBlendShapeBindingClassID = 137,
    kBlendShapeBindingKind = 20,
    kBoundFloatValue = 100002,
};

void RegisterBlendshapePropertyBinding();
void UnregisterBlendshapePropertyBinding();
// The registered binding, or null without the animation module.
BlendshapePropertyBinding* GetBlendshapePropertyBinding();
