#pragma once
// The animation classes of the game image, and the managed box in which an
// animation event's argument rides on the event bus.
#include "game/data/actions/DataObjects.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace zz::game
{

// The argument of bus event 807: the frame event's data object, owned by
// the action data it came from.
class AnimationEventArgument : public script::Object
{
public:
    static AnimationEventArgument* Wrap(DataObject* data);
    DataObject* data = nullptr;
};

void RegisterAnimationClasses(script::ImageBuilder& image);

} // namespace zz::game
