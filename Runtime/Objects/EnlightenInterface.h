#pragma once

// What the rest of the engine asks of realtime global illumination, through
// the IEnlighten slot of ModuleInterfaces.h (null while GI is absent):
// scene loading and unloading, animated emission, a renderer's material
// change. Main thread only.

#include <cstdint>
#include <string>

#include "Runtime/Math/Color.h"

class Renderer;

class IEnlighten
{
public:
    // The change was accepted (the renderer belongs to a system).
    virtual bool SetEmissive(Renderer* renderer, const ColorRGBAf& color) = 0;
    // False when the renderer belongs to no system.
    virtual bool UpdateRendererMaterials(int32_t rendererInstanceID) = 0;
    virtual void LoadSceneGIData(int32_t sceneHandle) = 0;
    virtual void SyncSceneGIData(const std::string& folder) = 0;
    virtual void UpdateAllMaterials() = 0;

protected:
    ~IEnlighten() = default;
};
