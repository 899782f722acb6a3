#include "game/image/GameImage.h"

#include <mutex>

#include "game/combat/animation/AnimationImage.h"
#include "game/data/actions/ActionSetCache.h"
#include "game/data/small/GameplayRecords.h"
#include "game/flow/GameDebug.h"
#include "game/flow/main/GameMain.h"
#include "game/scene/SceneImage.h"
#include "game/shared/SharedImage.h"
#include "game/simulation/SimulationImage.h"
#include "game/simulation/collision/CollisionImage.h"
#include "game/network/socket/LinkEngine.h"
#include "game/network/web/WebImage.h"
#include "game/services/assets/AssetImage.h"
#include "game/services/audio/AudioImage.h"
#include "game/simulation/units/UnitsImage.h"
#include "game/tools/ToolsImage.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
void Register(script::ImageBuilder& image)
{
    // The engine's classes are parents and field types of the game's.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    RegisterSharedClasses(image);
    RegisterFlowClasses(image);
    RegisterSimulationClasses(image);
    RegisterSceneClasses(image);
    RegisterCollisionClasses(image);
    RegisterAnimationClasses(image);
    RegisterGameplayRecordKinds();
    RegisterUnitClasses(image);
    RegisterToolsClasses(image);
    RegisterMainClasses(image);
    RegisterWebClasses(image);
    RegisterAssetClasses(image);
    RegisterAudioClasses(image);
    IGameMainServices::startServices = &StartGameAudio;
    RegisterLinkClasses(image);
    RegisterActionClasses(image);
}
} // namespace

void AddGameImageRegistrar()
{
    static std::once_flag once;
    std::call_once(once, [] { script::AddImageRegistrar(kGameImageFileName, &Register); });
}
} // namespace zz::game
