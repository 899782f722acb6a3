/*
 * Hands the descriptor itself to the screen manager, which opens it in one of three ways and
 * returns the screen. Closing takes the other route: it goes through the screen held in the view
 * field, whose own Close calls the manager.
 */
#include "game/screens/manager/ScreenDescriptor.h"

#include "game/screens/manager/UiScreenManager.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
UiScreen* ScreenDescriptor::ShowScreen()
{
    return UiScreenManager::GetUiScreenManager()->OpenScreen(this);
}

UiScreen* ScreenDescriptor::ShowAsPopup()
{
    return UiScreenManager::GetUiScreenManager()->OpenPopup(this);
}

UiScreen* ScreenDescriptor::ShowScreenExclusive()
{
    return UiScreenManager::GetUiScreenManager()->OpenLooseScreen(this);
}

void ScreenDescriptor::Close()
{
    UiScreen* screen = get_Screen();
    // The engine's test fails for a destroyed screen as well as for a null one, so a view that
    // outlived its object faults here too.
    if (!ZazavEngine::Object::op_Implicit(screen))
        script::RaiseNullReference(nullptr);
    screen->Close();
}

void ScreenDescriptor::Register(script::ImageBuilder& image)
{
    using D = ScreenDescriptor;
    image.Class<ScreenDescriptor>("", "ScreenDescriptor")
        .Field("mView", &D::view, script::kFieldPrivate)
        .Field("mOrder", &D::order, script::kFieldPrivate)
        .Field("mBackdropAlpha", &D::backdropAlpha, script::kFieldPrivate)
        .Field("mBackdropModal", &D::backdropModal, script::kFieldPrivate)
        .Constructor(&D::ConstructDescriptor)
        .Property("View", &D::get_View)
        .Method("set_BackdropAlpha", &D::set_BackdropAlpha)
        .Method("MakeModal", &D::MakeModal)
        .Method("Close", &D::Close);
}
} // namespace zz::game
