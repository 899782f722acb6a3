/*
 * Registers the canvas group with the script image as a sealed Behaviour; alpha is bound with a
 * getter and a setter, the other three properties with a getter only, which makes them read-only.
 */
#include "engine-api/CanvasGroup.h"

#include "engine-api/Camera.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterCanvasGroup(script::ImageBuilder& image)
{
    using G = CanvasGroup;
    image.Class<G>("ZazavEngine", "CanvasGroup")
        .Parent<Behaviour>()
        .Sealed()
        .Property("alpha", &G::get_alpha, &G::set_alpha)
        .Property("interactable", &G::get_interactable)
        .Property("blocksRaycasts", &G::get_blocksRaycasts)
        .Property("ignoreParentGroups", &G::get_ignoreParentGroups)
        .Method("IsRaycastLocationAccepted", &G::IsRaycastLocationAccepted);
}
} // namespace ZazavEngine
