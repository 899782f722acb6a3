#pragma once

// ZazavEngine.Behaviour: a component that can be enabled.
// Registered here with its base only; its members come with its own bindings.

#include "engine-api/Component.h"

namespace ZazavEngine
{
class Behaviour : public Component
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

void RegisterBehaviour(script::ImageBuilder& image);
} // namespace ZazavEngine
