#pragma once

// ZazavEngine.Component: the base of every component on a game object.
// Registered here with its base only; its members come with its own bindings.

#include "engine-api/Object.h"

namespace ZazavEngine
{
class Component : public Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

void RegisterComponent(script::ImageBuilder& image);
} // namespace ZazavEngine
