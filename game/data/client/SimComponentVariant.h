#pragma once
// SimComponent stands in for the scene behaviours' game component until
// they land; SimComponentVariant is its variant that scenes and prefabs
// hold, with nothing of its own.
#include "engine-api/MonoBehaviour.h"

namespace zz::game
{
class SimComponent : public ZazavEngine::MonoBehaviour
{
};

class SimComponentVariant : public SimComponent
{
};

void RegisterSimComponentClasses(script::ImageBuilder& image);
} // namespace zz::game
