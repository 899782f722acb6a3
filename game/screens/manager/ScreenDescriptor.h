#pragma once
// The plain base of screen descriptors: one object describes one screen and
// is bound to its prefab's view component when the screen manager opens it.
// Only what the descriptors built so far need: the bound view, the base's
// integer and its backdrop alpha (0 and 0.75 after construction).
#include <cstdint>

#include "engine-api/MonoBehaviour.h"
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
    ZazavEngine::MonoBehaviour* view = nullptr; // null before a view is bound
    int32_t order = 0;
    float backdropAlpha = 0.75f;

    // The base constructor; derived constructors set their fields first.
    void ConstructDescriptor()
    {
        order = 0;
        backdropAlpha = 0.75f;
    }
    ZazavEngine::MonoBehaviour* get_View() const { return view; }
    void BindView(ZazavEngine::MonoBehaviour* bound) { view = bound; }

    static void Register(script::ImageBuilder& image);
};
using ScreenController = ScreenDescriptor;
} // namespace zz::game
