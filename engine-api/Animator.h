#pragma once

// ZazavEngine.Animator, which the state-machine callbacks name. Registered
// here with its base only; its members come with the animator API.

#include "engine-api/Behaviour.h"

namespace ZazavEngine
{
class Animator : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

void RegisterAnimator(script::ImageBuilder& image);
} // namespace ZazavEngine
