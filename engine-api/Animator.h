#pragma once

// The animator types the state-machine callbacks name. Registered here with
// their bases only; their members and layouts come with the animation API.

#include "engine-api/Behaviour.h"

namespace ZazavEngine
{
class Animator : public Behaviour
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
};

// ZazavEngine.AnimatorStateInfo (a value type).
struct AnimatorStateInfo
{
    int32_t m_Name;
};

namespace Experimental::Director
{
// ZazavEngine.Experimental.Director.AnimatorControllerPlayable (a value type).
struct AnimatorControllerPlayable
{
    void* m_Handle;
};
} // namespace Experimental::Director

void RegisterAnimator(script::ImageBuilder& image);
void RegisterAnimatorStateInfo(script::ImageBuilder& image);
void RegisterAnimatorControllerPlayable(script::ImageBuilder& image);
} // namespace ZazavEngine
