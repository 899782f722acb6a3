#pragma once

// The settings managers of this module: quality, graphics and lightmaps.
void RegisterRenderSettingsClasses();
