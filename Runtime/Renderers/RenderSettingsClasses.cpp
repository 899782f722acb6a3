/*
 * Registers the module's three settings classes through one call, in fixed order: quality,
 * graphics, then lightmaps.
 */
#include "Runtime/Renderers/RenderSettingsClasses.h"

#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/QualitySettings.h"

void RegisterRenderSettingsClasses()
{
    QualitySettings::RegisterClass();
    GraphicsSettings::RegisterClass();
    LightmapSettings::RegisterClass();
}
