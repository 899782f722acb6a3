#pragma once

// ZazavEngine.Experimental.Director.AnimatorControllerPlayable, a value type
// the long state-machine callbacks name. Registered here with its base only;
// its layout comes with the playables API.

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine::Experimental::Director
{
struct AnimatorControllerPlayable
{
    void* m_Handle;
};

void RegisterAnimatorControllerPlayable(script::ImageBuilder& image);
} // namespace ZazavEngine::Experimental::Director
