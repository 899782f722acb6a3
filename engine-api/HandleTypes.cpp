// Registration of the gradient and curve handle classes.

#include "engine-api/AnimationCurve.h"
#include "engine-api/Gradient.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// The native handle is exposed as a private managed field. Finalize is family and virtual, the
// shape of System.Object's own finalizer.
void RegisterGradient(script::ImageBuilder& image)
{
    image.Class<Gradient>("ZazavEngine", "Gradient")
        .Field("m_Ptr", &Gradient::m_Ptr, script::kFieldPrivate)
        .Constructor(&Gradient::Construct)
        .Method("Finalize", &Gradient::Finalize, script::kMethodFamily | script::kMethodVirtual);
}

// The class gets two constructors: Construct through the builder's own call, and ConstructWithKeys
// as a method named .ctor. The special-name and runtime-special-name flags are what mark a method
// of that name as a constructor in managed metadata.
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
