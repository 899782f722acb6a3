#pragma once

// ZazavEngine.Texture: the handle of an engine texture.

#include "engine-api/Object.h"

namespace ZazavEngine
{
class Texture : public Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

void RegisterTexture(script::ImageBuilder& image);
} // namespace ZazavEngine
