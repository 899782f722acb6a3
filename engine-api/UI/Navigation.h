#pragma once

// ZazavEngine.UI.Navigation: where keyboard or gamepad navigation goes from
// a selectable, by automatic search along the mode's axes or to four
// explicit targets; a value record. DestroyUtility: destroying an engine
// object as suits play mode (deferred, a game object detached at once)
// or the editor (at once).

#include <cstdint>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Object;
}

namespace ZazavEngine::UI
{
enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};

// The targets are selectables; held as engine objects until the selectable
// joins the library.
struct Navigation
{
    NavigationMode m_Mode = NavigationMode::None;
    ZazavEngine::Object* m_SelectOnUp = nullptr;
    ZazavEngine::Object* m_SelectOnDown = nullptr;
    ZazavEngine::Object* m_SelectOnLeft = nullptr;
    ZazavEngine::Object* m_SelectOnRight = nullptr;

    NavigationMode get_mode() const { return m_Mode; }
    void set_mode(NavigationMode value) { m_Mode = value; }
    ZazavEngine::Object* get_selectOnUp() const { return m_SelectOnUp; }
    void set_selectOnUp(ZazavEngine::Object* value) { m_SelectOnUp = value; }
    ZazavEngine::Object* get_selectOnDown() const { return m_SelectOnDown; }
    void set_selectOnDown(ZazavEngine::Object* value) { m_SelectOnDown = value; }
    ZazavEngine::Object* get_selectOnLeft() const { return m_SelectOnLeft; }
    void set_selectOnLeft(ZazavEngine::Object* value) { m_SelectOnLeft = value; }
    ZazavEngine::Object* get_selectOnRight() const { return m_SelectOnRight; }
    void set_selectOnRight(ZazavEngine::Object* value) { m_SelectOnRight = value; }

    static Navigation get_defaultNavigation();
    // Targets under the engine's object equality: a destroyed one is none.
    bool Equals(const Navigation& other) const;
    int32_t GetHashCode() const;
};

class DestroyUtility : public script::Object
{
public:
    // Nothing for a missing or destroyed object.
    static void Destroy(ZazavEngine::Object* obj);
    static void DestroyImmediate(ZazavEngine::Object* obj);
};

void RegisterNavigation(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
