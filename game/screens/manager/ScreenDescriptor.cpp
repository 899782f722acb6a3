#include "game/screens/manager/ScreenDescriptor.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
void ScreenDescriptor::Register(script::ImageBuilder& image)
{
    using D = ScreenDescriptor;
    image.Class<ScreenDescriptor>("", "ScreenDescriptor")
        .Field("mView", &D::view, script::kFieldPrivate)
        .Field("mOrder", &D::order, script::kFieldPrivate)
        .Field("mBackdropAlpha", &D::backdropAlpha, script::kFieldPrivate)
        .Constructor(&D::ConstructDescriptor)
        .Property("View", &D::get_View);
}
} // namespace zz::game
