/*
 * Makes the gizmo drawing calls and state known to the script runtime.
 */
#include "engine-api/Gizmos.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterGizmos(script::ImageBuilder& image)
{
    using G = Gizmos;
    // Both properties are given a getter and a setter, so scripts can save, change and restore
    // them.
    image.Class<G>("ZazavEngine", "Gizmos")
        .Sealed()
        .Method("DrawLine", &G::DrawLine)
        .Method("DrawRay", &G::DrawRay)
        .Method("DrawWireSphere", &G::DrawWireSphere)
        .Method("DrawWireCube", &G::DrawWireCube)
        .Method("DrawFrustum", &G::DrawFrustum)
        .Property("color", &G::get_color, &G::set_color)
        .Property("matrix", &G::get_matrix, &G::set_matrix);
}
} // namespace ZazavEngine
