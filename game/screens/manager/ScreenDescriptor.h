#pragma once
// The plain base of screen descriptors: one object describes one screen
// and opens it through the screen manager. A concrete descriptor gives its
// key, caches the screen's widgets and installs its callbacks in Bind, and
// fills them from its data in Refresh. The backdrop is (not modal, 0.75)
// after construction.
#include <cstdint>
#include <string>

#include "engine-api/MonoBehaviour.h"
#include "game/screens/manager/UiScreen.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
class ScreenDescriptor : public script::Object
{
public:
    ZazavEngine::MonoBehaviour* view = nullptr; // the screen last opened for it; null before
    int32_t order = 0;
    float backdropAlpha = 0.75f;
    bool backdropModal = false;

    // The base constructor; derived constructors set their fields first.
    void ConstructDescriptor()
    {
        order = 0;
        backdropAlpha = 0.75f;
        backdropModal = false;
    }
    ZazavEngine::MonoBehaviour* get_View() const { return view; }
    void BindView(ZazavEngine::MonoBehaviour* bound) { view = bound; }

    virtual std::string GetKey() { return std::string(); }
    virtual void Bind(UiScreen* screen) {}
    virtual void Refresh(UiScreen* screen) {}
    std::string GetScreenName() { return GetKey(); }
    void OnBindView(UiScreen* screen) { Bind(screen); }
    void OnPrepareView(UiScreen* screen) { Refresh(screen); }

    UiScreen* get_Screen() const { return static_cast<UiScreen*>(view); }
    void set_Screen(UiScreen* screen) { view = screen; }
    BackdropSettings get_Backdrop() const { return BackdropSettings{backdropModal, backdropAlpha}; }
    void set_BackdropAlpha(float alpha) { backdropAlpha = alpha; }
    void MakeModal() { backdropModal = true; }

    UiScreen* ShowScreen();          // a stacked screen
    UiScreen* ShowAsPopup();         // a popup
    UiScreen* ShowScreenExclusive(); // a loose screen
    // A null-reference fault when no screen was opened for it.
    void Close();

    static void Register(script::ImageBuilder& image);
};
using ScreenController = ScreenDescriptor;
} // namespace zz::game
