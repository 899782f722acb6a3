#include "game/image/ModelImage.h"

#include "game/scene/models/FighterModel.h"
#include "game/scene/models/ModelNeighbours.h"
#include "game/scene/units/BattleUnits.h"
#include "game/simulation/units/Unit.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
void RegisterModelImage(script::ImageBuilder& image)
{
    RegisterFighterModelClasses(image);
    // Models set up through the bundle cache: the rig, unit body and data
    // binding over the engine, and the character model's part loads.
    InstallModelNeighbours();
    BattleUnits::modelHook = [](Unit& unit)
    {
        ShowArenaModel();
        AttachFighterModel(unit);
    };
}
} // namespace zz::game
