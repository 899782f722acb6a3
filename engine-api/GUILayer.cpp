/*
 * Declares the screen-space GUI classes to the script runtime: GUIElement is the abstract base,
 * GUITexture its sealed child, and GUILayer a sealed behaviour whose HitTest scripts can call.
 */
#include "engine-api/GUILayer.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterGUIElement(script::ImageBuilder& image)
{
    image.Class<GUIElement>("ZazavEngine", "GUIElement").Parent<Behaviour>().Abstract();
}

void RegisterGUITexture(script::ImageBuilder& image)
{
    image.Class<GUITexture>("ZazavEngine", "GUITexture").Parent<GUIElement>().Sealed();
}

void RegisterGUILayer(script::ImageBuilder& image)
{
    image.Class<GUILayer>("ZazavEngine", "GUILayer").Parent<Behaviour>().Sealed().Method("HitTest", &GUILayer::HitTest);
}
} // namespace ZazavEngine
