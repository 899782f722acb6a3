/*
 * Registers the controller playable as a value type with a single private field, so scripts work
 * with it through the wrapped playable's operations.
 */
#include "engine-api/AnimatorControllerPlayable.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::Experimental::Director
{
void RegisterAnimatorControllerPlayable(script::ImageBuilder& image)
{
    using P = AnimatorControllerPlayable;
    // ToPlayable is published as op_Implicit, the name .NET gives implicit conversions.
    image.ValueType<P>("ZazavEngine.Experimental.Director", "AnimatorControllerPlayable")
        .Field("handle", &P::handle, script::kFieldPrivate)
        .Property("node", &P::get_node)
        .Method("op_Implicit", &P::ToPlayable)
        .Method(ZZ_MEMBER(P, IsValid))
        .Property("inputCount", &P::get_inputCount)
        .Method(ZZ_MEMBER(P, GetInput))
        .VirtualMethod(ZZ_MEMBER(P, Equals))
        .VirtualMethod(ZZ_MEMBER(P, GetHashCode));
}
} // namespace ZazavEngine::Experimental::Director
