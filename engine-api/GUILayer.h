#pragma once

// ZazavEngine.GUIElement (a screen-space picture placed by its transform),
// ZazavEngine.GUITexture (one that draws a texture) and ZazavEngine.GUILayer,
// the camera component that finds the element under a screen position.

#include "engine-api/Behaviour.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
class GUIElement : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

class GUITexture : public GUIElement
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

class GUILayer;
#define ZZ_GUILAYER_INTERNAL_CALLS(ICALL)                                                                              \
    ICALL(s_INTERNAL_CALL_HitTest,                                                                                     \
          "ZazavEngine.GUILayer::INTERNAL_CALL_HitTest(ZazavEngine.GUILayer,ZazavEngine.Vector3&)",                    \
          GUIElement*(GUILayer*, Vector3*))

class GUILayer : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GUILAYER_INTERNAL_CALLS)
    // The front-most element under the position, or null.
    GUIElement* HitTest(Vector3 screenPosition)
    {
        Vector3 position = screenPosition;
        return s_INTERNAL_CALL_HitTest(this, &position);
    }
};

void RegisterGUIElement(script::ImageBuilder& image);
void RegisterGUITexture(script::ImageBuilder& image);
void RegisterGUILayer(script::ImageBuilder& image);
} // namespace ZazavEngine
