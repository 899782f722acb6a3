/*
 * Compares and registers script objects that wrap a native handle, with Equals delegating to
 * op_Equality so both follow the same null rules.
 */
#include "engine-api/NativeHandleReference.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
bool NativeHandleReference::Equals(script::Object* other)
{
    // Null or an object of another type becomes null here, which op_Equality treats as equal when
    // this handle is 0.
    auto* that = script::ObjectIsInstance(other, script::ClassOf<NativeHandleReference>())
                     ? static_cast<NativeHandleReference*>(other)
                     : nullptr;
    return op_Equality(that, this);
}

void RegisterNativeHandleReference(script::ImageBuilder& image)
{
    using N = NativeHandleReference;
    // Static plus special name is how the runtime's metadata marks operator methods.
    constexpr uint32_t kOperator =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic | script::kMethodSpecialName;
    image.Class<NativeHandleReference>("ZazavEngine", "NativeHandleReference")
        .Field("m_Ptr", &N::m_Ptr, script::kFieldPrivate)
        .Method("op_Equality", &N::op_Equality, kOperator)
        .Method("op_Inequality", &N::op_Inequality, kOperator)
        .VirtualMethod("Equals", &N::Equals)
        .VirtualMethod("GetHashCode", &N::GetHashCode);
}
} // namespace ZazavEngine
