#include "game/image/GameImage.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "game/combat/abilities/AbilityBranchingTestRegistry.h"
#include "game/combat/abilities/AbilityTableRules.h"
#include "game/combat/presentation/PresentationImage.h"
#include "game/combat/projectiles/BattleProjectileWorld.h"
#include "game/scene/triggers/TriggerImage.h"
#include "game/combat/actor/ActorImage.h"
#include "game/combat/animation/AnimationImage.h"
#include "game/combat/autoinput/AutoInputTaskHost.h"
#include "game/combat/autoinput/OpponentSkillTaskHost.h"
#include "game/combat/autoplay/AutoPlayDriver.h"
#include "game/combat/autoplay/AutoPlayHost.h"
#include "game/scene/autoinput/AutoInputRandom.h"
#include "game/combat/skills/TeamSkillSlots.h"
#include "game/data/actions/ActionSetCache.h"
#include "game/data/client/ClientImage.h"
#include "game/data/small/GameplayRecords.h"
#include "game/data/tables/TableBoot.h"
#include "game/flow/GameDebug.h"
#include "game/flow/SessionErrors.h"
#include "game/effects/SceneCameraManager.h"
#include "game/effects/cameras/CameraRigs.h"
#include "game/effects/cameras/BattleHitPresentation.h"
#include "game/effects/VfxPool.h"
#include "game/effects/image/ImageEffects.h"
#include "game/flow/app/AppState.h"
#include "game/flow/app/SessionFlowServices.h"
#include "game/flow/app/StateScreens.h"
#include "game/flow/input/TouchInput.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/match/MatchScene.h"
#include "game/flow/match/MatchSession.h"
#include "game/flow/root/BattleCameras.h"
#include "game/flow/root/GameBattleServices.h"
#include "game/flow/root/GameRoot.h"
#include "game/flow/root/RunSwitches.h"
#include "game/flow/root/WebServices.h"
#include "game/flow/scenes/SceneLoaders.h"
#include "game/scene/SceneImage.h"
#include "game/scene/SpawnScenePool.h"
#include "game/scene/units/BattleUnits.h"
#include "game/screens/kit/KeyValueTable.h"
#include "game/screens/kit/KitImage.h"
#include "game/screens/kit/LanguageBindings.h"
#include "game/screens/kit/UILocalize.h"
#include "game/screens/hud/AnnouncementTicker.h"
#include "game/screens/manager/UiScreenManager.h"
#include "game/screens/root/UiRootWidgets.h"
#include "game/screens/root/UiSceneRoot.h"
#include "game/screens/widgets/SmallComponents.h"
#include "game/scene/charge/ChargeInput.h"
#include "game/shared/SharedImage.h"
#include "game/shared/AutoInputActions.h"
#include "game/simulation/SimulationImage.h"
#include "game/simulation/CrashReporting.h"
#include "game/simulation/kernel/FrameState.h"
#include "game/data/LaunchConfig.h"
#include "game/data/TextUtf.h"
#include "game/image/BrainTeamController.h"
#include "game/image/FlowImage.h"
#include "game/image/ModelImage.h"
#include "game/image/PresentationAvImage.h"
#include "game/image/ToolkitColorHooks.h"
#include "game/simulation/collision/CollisionImage.h"
#include "game/simulation/effects/UnitStatusEffects.h"
#include "game/simulation/motor/ArenaMotor.h"
#include "game/simulation/presentation/EffectSpawners.h"
#include "game/simulation/skills/SkillSet.h"
#include "game/network/encoding/KernelText.h"
#include "game/network/socket/LinkEngine.h"
#include "game/network/web/WebImage.h"
#include "game/services/assets/AssetImage.h"
#include "game/services/audio/AudioImage.h"
#include "game/services/audio/MatchAnalytics.h"
#include "game/services/patch/PatchImage.h"
#include "game/services/patch/PatchStart.h"
#include "game/services/video/VideoImage.h"
#include "game/simulation/units/UnitCompanions.h"
#include "game/simulation/units/UnitsImage.h"
#include "game/simulation/units/Unit.h"
#include "game/flow/client/ClientModels.h"
#include "game/flow/client/PushLinks.h"
#include "game/flow/notify/LocalNotifications.h"
#include "game/tools/DebugConsole.h"
#include "game/tools/EngineConsoleGui.h"
#include "game/tools/SimulationDebugger.h"
#include "game/tools/SocketTestPanel.h"
#include "game/tools/TuningServer.h"
#include "game/tools/VariantBrowser.h"
#include "game/tools/ToolsImage.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UIDebugOverlay.h"
#include "ui-toolkit/UIInput.h"

namespace zz::game
{
namespace
{
// What the simulation recorder reads of the game's units (a tracked unit is
// a Unit); the rest of its snapshot stays at its defaults until the actor
// and team readers are wired in.
class GameUnitProbe : public ISimUnitProbe
{
public:
    UnitSnapshot Capture(SimUnit unit) override
    {
        const auto* u = static_cast<const Unit*>(unit);
        UnitSnapshot s;
        s.name = u->GetBaseName();
        s.abilityText.push_back('-');
        s.position = u->GetPosition();
        s.facing = u->GetFacing();
        s.dataFlag = u->GetDataFlag() != 0;
        return s;
    }
};

// The console's reach into the game's flow.
class GameConsoleServices : public IConsoleServices
{
public:
    bool HasRoster() override { return GameMain::Services().HasRoster(); }
    void GoToAppState(int32_t state) override
    {
        AppState::GoToAppState(state, script::ArrayOf<script::Object*>::New(0));
    }
    IConsoleGui* Gui() override { return &EngineConsoleGui(); }
};

// What a fighter asks of the scene's camera manager while it is prepared.
class EffectsUnitScene final : public IUnitSceneServices
{
public:
    bool HasCameraManager() const override { return SceneCameraManager::get_Instance() != nullptr; }
    bool PopCameraToName(const std::string& name) override
    {
        SceneCameraManager* manager = SceneCameraManager::get_Instance();
        return manager != nullptr && manager->RemoveViewNamed(name, false);
    }
};

// A launch configuration the patch flow refuses says why in the game log;
// nothing else of the launch services is reached in the running program.
class GameLaunchServices final : public ILaunchServices
{
public:
    void LogException(const std::string& message) override { GameDebug::LogError(message.c_str()); }
};

void Register(script::ImageBuilder& image)
{
    // The engine's classes are parents and field types of the game's.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    RegisterSharedClasses(image);
    RegisterKitClasses(image); // the UI toolkit and the game's stand-ins of it
    RegisterSmallComponents(image); // the prefabs' small UI components
    UiScreen::Register(image);       // the screen manager's screens and root anchor
    UiRootAnchor::RegisterClass(image);
    AnnouncementTicker::Register(image);
    GamePushServices::inboxItem = &AnnouncementTicker::Enqueue; // pushed texts scroll on the ticker
    ChargeInput::Register(image);
    ChargeGauge::Register(image);
    UiSceneRoot::Register(image);
    UiRootWidgets::Register(image); // a scene UI root's toolkit widgets
    CameraRigServices::uiSceneRoot = []() -> IUiSceneRoot* { return UiSceneRoot::GetUiSceneRoot(); };
    GameApiServices::waitIndicator = &UiSceneRoot::SetChildActive;
    EngineSessionServices::setIndicator = &UiSceneRoot::SetChildActive;
    EngineSessionServices::indicatorShown = &UiSceneRoot::IsWaitIndicatorShown;
    EngineSessionServices::topScreenName = []
    { return WidenAscii(UiScreenManager::GetUiScreenManager()->GetTopScreenName()); };
    // A selected text field tells the pause watcher that the player types.
    ui::UIInput::textEntryChanged = [](bool typing)
    {
        if (GameMain* main = GameMain::get_Instance())
            main->GetHelperObject()->SetCheckSuppressed(typing);
    };
    InstallToolkitColorHooks();
    // The toolkit's debug overlay and the developer panels draw through the
    // engine's GUI.
    ui::UIDebugOverlay::drawLabel = &DrawLayoutLabel;
    SocketTestPanel::SetGui(&EnginePanelGui());
    VariantBrowser::SetGui(&EnginePanelGui());
    // The language component broadcasts on the toolkit's roots; the named
    // colour table is made as the game root starts.
    InstallToolkitLanguageHost();
    UILocalize::Register(image);
    // The UI scene root follows the data tables.
    GameRoot::uiStart = []
    {
        KeyValueTable::CreateInstance();
        TableBootBehaviour::WhenLoaded([] { UiSceneRoot::EnsureExists(); });
    };
    // The graph action components ask the game root whether a battle runs.
    RegisterAutoInputActionClasses(image);
    AutoInputActions::SetBattleProbe(
        [] { return GameMain::get_Instance() != nullptr && GameMain::Services().GetBattleMode() != 0; });
    RegisterFlowClasses(image);
    RegisterSimulationClasses(image);
    RegisterSceneClasses(image);
    RegisterSceneCameraClasses(image);
    SceneCameraManager::SetGameStateProbe(&AppState::IsInGameState); // the focus zoom works in game states only
    RegisterVfxClasses(image);
    RegisterImageEffectClasses(image); // the cameras' post effects
    RegisterDataClientClasses(image);
    RegisterCameraRigClasses(image);
    static EffectsUnitScene unitScene;
    if (UnitSceneAccess::services == nullptr)
        UnitSceneAccess::services = &unitScene;
    RegisterCollisionClasses(image);
    RegisterAnimationClasses(image);
    RegisterGameplayRecordKinds();
    RegisterUnitClasses(image);
    // Units made from here on move through the arena motor, tick their
    // effect lists and own a skill set.
    ArenaMotor::Install();
    UnitStatusEffects::Install();
    SkillSet::Install();
    RegisterPresentationClasses(image);
    RegisterActorClasses(image);
    RegisterAbilityTestKinds();
    // The tests' branch rule, costs and readiness come from the ability
    // table and the fighters' skills.
    AbilityTableRules::Install();
    // Every battle team gets the real skill slots.
    combat::TeamSkillSlots::Install();
    // A computer team thinks with its brain.
    TeamInputController::factory = [](Team& team, const std::string& kind) -> std::unique_ptr<TeamInputController>
    { return std::make_unique<BrainTeamController>(team, kind); };
    // Its choices press the member's skill button, the way a touch does.
    BrainInputController::SetActionSink([](Team& team, const AbilityValue&, int32_t slot) {
        if (auto* slots = dynamic_cast<combat::TeamSkillSlots*>(team.GetSkillSlots()); slots != nullptr)
            slots->Request(slot);
    });
    BattleProjectileWorld::Install();
    BattleUnits::Install();
    // Spawned objects come from one shared root's pools, per prefab name.
    PooledSpawnScene::InstallShared();
    RegisterModelImage(image); // the fighters drawn as their character models
    RegisterTriggerClasses(image);
    RegisterPresentationHelperClasses(image);
    RegisterToolsClasses(image);
    RegisterMainClasses(image);
    // Quit, restart and session errors reach the game's services; the
    // player input list steps the swipe detector.
    SessionFlowServices::Install();
    SessionFlowServices::teardownUiRoot = &UiSceneRoot::Teardown;
    RegisterStateScreenClasses(image);
    TouchInput::Install();
    RegisterRootClasses(image);
    RegisterBattleCameraClasses(image);
    RegisterTableClasses(image);
    // After every scene load the state machine's routine runs on GameMain.
    IGameMainServices::sceneLoaded = [](GameMain& main) { main.StartCoroutine(AppState::SceneLoadedRoutine()); };
    RegisterWebClasses(image);
    // The web API's bodies carry the launch context's kind and the device;
    // the log-in's account is kept in the game's settings.
    InstallGameWebServices();
    static GameLaunchServices launchServices;
    LaunchConfig::SetServices(&launchServices);
    RegisterAssetClasses(image);
    RegisterAudioClasses(image);
    RegisterVideoClasses(image);
    RegisterPatchClasses(image);
    // The start road: the content patch before the log-in, the ads after it.
    GameRoot::beforeLogin = [](std::function<void()> next) { PatchStartStep::Run(std::move(next)); };
    GameRoot::afterLogin = &AfterLogInServices;
    static GameUnitProbe unitProbe;
    SimulationDebugger::SetProbe(&unitProbe);
    // The snapshot check's mismatch counts are crash-report keys, beside the
    // match's and the scene's.
    FrameStateBlock::SetCrashReportSink([](TextView key, TextView value)
                                        { CrashReporting::Get().SetCustomKey(ToUtf8(key), ToUtf8(value)); });
    IGameMainServices::startServices = []
    {
        StartGameAudio();
        StartDeveloperSwitches();
        InstallMatchAnalytics();
        // The tuning server only on a developer's request: ZZ_TUNING_SERVER=1
        // (ZZ_TUNING_PORT for another port than 8080).
        if (const char* on = std::getenv("ZZ_TUNING_SERVER"); on != nullptr && std::string(on) == "1")
        {
            TuningServer::developerSwitch = true;
            if (const char* port = std::getenv("ZZ_TUNING_PORT"))
                TuningServer::port = std::atoi(port);
            TuningServerBehaviour::StartIfEnabled();
        }
        // The developer console exists only in builds with the debug keys.
        if constexpr (kDebugKeys)
        {
            static GameConsoleServices consoleServices;
            DebugConsole::SetServices(&consoleServices);
            DebugConsole::EnsureInstance();
        }
    };
    RegisterLinkClasses(image);
    RegisterActionClasses(image);
    combat::RegisterAutoPlayClasses(image);
    // The run's seed switch fixes the autoplay's and the automatic input's draws too.
    RunSwitches::seedHook = [](uint32_t seed)
    { combat::AutoPlayDriver::Seed(seed), AutoInputRandom::Seed(static_cast<int32_t>(seed)); };
    BattleHitPresentation::Install(); // hits shake, show effects and sound
    combat::RegisterOpponentSkillClasses(image);
    combat::RegisterAutoInputTaskClasses(image);
    // Battles of kind 1 are match sessions: local against the computer or networked.
    InstallMatchSessions();
    MatchScene::Install();
    // The battle reads the match's kind, the battle's kind and the automatic
    // input's level; the countdown is the scene's battle settings'.
    GameBattleServices::Install();
    MatchRoad::countdownSource = []
    {
        BattleSceneSettings* settings = BattleSceneSettings::get_Instance();
        return settings != nullptr ? settings->countdownLength : IMatchRoad().GetCountdownLength();
    };
    // A fault that ends the session, wherever it is met, restarts the game.
    SessionErrors::handler = &GameMain::HandleSessionError;
    // The battle scene set-up preloads characters and the units' effects.
    InstallSceneLoaders();
    // The meta-game models' requests, routines and answer handlers.
    ClientModels::Install();
    RegisterNotificationClasses(image);
    InstallFlowServices();
    // Hits and animations heard and their effects seen (after the start-up services).
    InstallPresentationAvServices();
}
} // namespace

void AddGameImageRegistrar()
{
    static std::once_flag once;
    std::call_once(once, [] { script::AddImageRegistrar(kGameImageFileName, &Register); });
}
} // namespace zz::game
