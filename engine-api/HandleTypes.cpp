// Registration of the gradient and curve handle classes and of Keyframe.

#include "engine-api/AnimationCurve.h"
#include "engine-api/Gradient.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterGradient(script::ImageBuilder& image)
{
    image.Class<Gradient>("ZazavEngine", "Gradient")
        .Field("m_Ptr", &Gradient::m_Ptr, script::kFieldPrivate)
        .Constructor(&Gradient::Construct)
        .Method("Finalize", &Gradient::Finalize, script::kMethodFamily | script::kMethodVirtual);
}

void RegisterKeyframe(script::ImageBuilder& image)
{
    using K = Keyframe;
    image.ValueType<K>("ZazavEngine", "Keyframe")
        .Field(ZZ_MEMBER(K, m_Time))
        .Field(ZZ_MEMBER(K, m_Value))
        .Field(ZZ_MEMBER(K, m_InTangent))
        .Field(ZZ_MEMBER(K, m_OutTangent))
        .Method(".ctor", static_cast<K (*)(float, float)>(&K::New))
        .Method(".ctor", static_cast<K (*)(float, float, float, float)>(&K::New))
        .Method(ZZ_MEMBER(K, get_time))
        .Method(ZZ_MEMBER(K, get_value))
        .Method(ZZ_MEMBER(K, get_inTangent))
        .Method(ZZ_MEMBER(K, get_outTangent));
}

void RegisterAnimationCurve(script::ImageBuilder& image)
{
    using C = AnimationCurve;
    image.Class<C>("ZazavEngine", "AnimationCurve")
        .Field("m_Ptr", &C::m_Ptr, script::kFieldPrivate)
        .Constructor(&C::Construct)
        .Method(".ctor", &C::ConstructWithKeys,
                script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName |
                    script::kMethodRTSpecialName)
        .Method(ZZ_MEMBER(C, Evaluate))
        .Method(ZZ_MEMBER(C, get_length))
        .Method(ZZ_MEMBER(C, get_Item))
        .Method(ZZ_MEMBER(C, get_keys))
        .Method("GetKey_Internal", &C::GetKey_Internal, script::kMethodPrivate)
        .Method("Finalize", &C::Finalize, script::kMethodFamily | script::kMethodVirtual);
}
} // namespace ZazavEngine
