#pragma once
// The client classes beside the data, registered in the game's image.
#include "game/data/client/ClientValues.h"
#include "game/data/client/SimComponentVariant.h"
#include "game/data/client/SmallComponents.h"

namespace zz::game
{
inline void RegisterDataClientClasses(script::ImageBuilder& image)
{
    RegisterClientValueClasses(image);
    RegisterSmallComponentClasses(image);
    RegisterSimComponentClasses(image);
}
} // namespace zz::game
