#pragma once

// ZazavEngine.Transform: position, rotation, scale and parent of a game object.
// Registered here with its base only; its members come with its own bindings.

#include "engine-api/Component.h"

namespace ZazavEngine
{
class Transform : public Component
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

void RegisterTransform(script::ImageBuilder& image);
} // namespace ZazavEngine
