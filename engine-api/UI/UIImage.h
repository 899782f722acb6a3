#pragma once

// The UI component library as the image "ZazavEngine.UI.dll". The program
// adds its registrar once, before the runtime starts; the registrar opens
// the engine API image and registers the library's classes in the order of
// ZZ_UI_CLASSES (UIImage.cpp), parents before their children.

namespace ZazavEngine::UI
{
constexpr const char* kUIImageFileName = "ZazavEngine.UI.dll";

// Adds the image registrar; later calls do nothing.
void AddUIImageRegistrar();
} // namespace ZazavEngine::UI
