#pragma once
// The layout world with what the controls reach besides: children in the
// order they were made, rays straight into the screen (screen x, y become
// world x, y), the scaled and real clocks moved together, keys held, down
// and up by code, string preferences, the platform, the input method and a
// scripted on-screen keyboard; messages sent by name reach the components.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine-api/Camera.h"
#include "engine-api/TouchScreenKeyboard.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UIFont.h"
#include "ui-toolkit/UILabel.h"

namespace ui_test
{
struct ControlFakes
{
    static inline std::vector<std::pair<ZazavEngine::Transform*, ZazavEngine::Transform*>> childOrder; // child, parent
    static inline std::set<int32_t> held, down, up;
    static inline std::map<std::string, std::u16string> strings;
    static inline int32_t platform = 7;
    static inline float scaledTime = 0, scaledDelta = 0;
    static inline std::u16string composition;
    static inline ZazavEngine::Vector3 mouse{0, 0, 0};
    static inline int keyboardsOpened = 0;
    static inline bool lastKeyboardSecure = false;
    static inline std::u16string keyboardText;
    static inline bool keyboardDone = false, keyboardCanceled = false;
    static inline int calls = 0; // change callbacks heard
    static void Heard() { ++calls; }
};

class ControlsWorld : public LayoutWorld
{
protected:
    void SetUp() override;
    void TearDown() override;
    // An object under parent (or a root), in creation order among its siblings.
    ZazavEngine::GameObject* Make(const char* name, ZazavEngine::GameObject* parent = nullptr);
    template <class T> T* WidgetUnder(const char* name, ZazavEngine::GameObject* parent = nullptr)
    {
        T* w = Scene::Add<T>(Make(name, parent));
        w->Construct();
        return w;
    }
    // Both clocks by dt (the real one through the toolkit's RealTime).
    void Advance(float dt);
    static zz::ui::UIFont* FixedFont(int32_t advance = 10, int32_t size = 16);
    static std::string Text(script::String* s) { return game_test::Utf8(s); }
};
} // namespace ui_test
