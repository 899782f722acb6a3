#pragma once

// ZazavEngine.ICanvasRaycastFilter: a component that can refuse a ray cast
// at a screen point. The graphic's ray-cast test asks every one on its
// object and its ancestors; a canvas group answers with its blocks-raycasts
// flag.

#include "engine-api/Vector2.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Camera;

class ICanvasRaycastFilter
{
public:
    virtual bool IsRaycastLocationValid(Vector2 sp, Camera* eventCamera) = 0;

protected:
    ~ICanvasRaycastFilter() = default;
};

void RegisterCanvasRaycastFilter(script::ImageBuilder& image);
} // namespace ZazavEngine
