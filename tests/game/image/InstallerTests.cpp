// The installers the game's image goes through at start keep the first
// service: a second, different one is refused with one warning for the
// installer, the same one again is no second, and null puts the default
// back so another may be installed.
#include <gtest/gtest.h>

#include <string>

#include "game/data/LaunchConfig.h"
#include "game/data/models/upgrade/SessionAccess.h"
#include "game/effects/cameras/CameraRigs.h"
#include "game/flow/battle/BattleFlowHooks.h"
#include "game/flow/ServiceSlot.h"
#include "game/flow/match/MatchSession.h"
#include "game/network/web/ApiEndpoints.h"
#include "game/flow/scenes/PreloadServices.h"
#include "game/scene/BattleServices.h"
#include "game/services/assets/CharacterModelServices.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/RecordingStartupServices.h"

namespace
{
using namespace zz::game;

// Puts unrelated service installers through one script by reducing each to a row of lambdas that
// speak in numbers: 0 for the default, 1 and 2 for two static fakes. Fakes turns a number into the
// pointer an installer takes and a pointer back into a number for the check, so the test body
// names no service type. The saved service is a static too, shared by a row's keep and restore, so
// keep must run before the row's first install and restore after its last. Refusals are counted in
// the test world's log.
struct NoModels final : CharacterModelServices
{
    ModelRig* AddModelRig(SceneNode&) override { return nullptr; }
    UnitBody* GetUnitBody(SceneNode&) override { return nullptr; }
    ModelDataBinder* GetDataBinder(SceneNode&) override { return nullptr; }
    std::vector<std::string> PartNames(const AssetRef&) override { return {}; }
    bool HasShaderLibrary() const override { return false; }
    void RefreshShaders(SceneNode&) override {}
};

struct NoSession final : ISessionAccess
{
    Text GetPlayerId() override { return Text(); }
    int32_t GetArrayValue(int32_t) override { return 0; }
    int32_t GetValueA() override { return 0; }
};

// An abstract Base needs a concrete Fake, because first and second are real objects. The statics
// belong to the pair of types, so two rows using the same pair would share fakes and the saved
// service.
template <class Base, class Fake = Base> struct Fakes
{
    static inline Fake first, second;
    static Base* Of(int which) { return which == 1 ? &first : which == 2 ? &second : nullptr; }
    // Null and any foreign service both give 0, so 0 means "neither fake" and does not by itself
    // prove which default is in place.
    static int Which(const Base* s) { return s == &first ? 1 : s == &second ? 2 : 0; }
    static inline Base* before = nullptr; // what the image installed, put back after
};
using Models = Fakes<CharacterModelServices, NoModels>;
using Battles = Fakes<IBattleServices, TableBattleServices>;
using Rigs = Fakes<CameraRigServices>;
using Preloads = Fakes<IPreloadServices>;
using Matches = Fakes<IMatchPresentation>;
using Endpoints = Fakes<EndpointServices, RecordingEndpointServices>;
using Launches = Fakes<ILaunchServices>;
using Sessions = Fakes<ISessionAccess, NoSession>;
using Presentations = Fakes<IBattlePresentation>;

struct InstallerCase
{
    // Must match the start of the logged text exactly, since the test builds the expected warning
    // from it.
    const char* name; // the installer's name in its warning
    // Plain function pointers: the lambdas can capture nothing, which is why they reach their
    // objects through the statics of Fakes.
    void (*install)(int which); // 0 none, 1 the first fake, 2 the second
    int (*current)();           // 0 the default, 1 or 2
    void (*keep)();             // keeps what is installed, for restore
    void (*restore)();
};

// Rows that ask IsInstalled first save null when nothing is installed, so their restore empties
// the slot again. The other rows save whatever their getter returns.
const InstallerCase kInstallers[] = {
    {"SetCharacterModelServices", [](int w) { SetCharacterModelServices(Models::Of(w)); },
     [] { return Models::Which(&CharacterModels()); }, [] { Models::before = &CharacterModels(); },
     [] { SetCharacterModelServices(Models::before); }},
    {"BattleServices.Install", [](int w) { BattleServices::Install(Battles::Of(w)); },
     [] { return Battles::Which(&BattleServices::Get()); },
     [] { Battles::before = BattleServices::IsInstalled() ? &BattleServices::Get() : nullptr; },
     [] { BattleServices::Install(Battles::before); }},
    {"CameraRigServices.Set", [](int w) { CameraRigServices::Set(Rigs::Of(w)); },
     [] { return Rigs::Which(&CameraRigServices::Get()); }, [] { Rigs::before = &CameraRigServices::Get(); },
     [] { CameraRigServices::Set(Rigs::before); }},
    {"SetPreloadServices", [](int w) { SetPreloadServices(Preloads::Of(w)); },
     [] { return Preloads::Which(&PreloadServices()); }, [] { Preloads::before = &PreloadServices(); },
     [] { SetPreloadServices(Preloads::before); }},
    {"MatchSession.SetPresentation", [](int w) { MatchSession::SetPresentation(Matches::Of(w)); },
     [] { return Matches::Which(&MatchSession::Presentation()); },
     [] { Matches::before = &MatchSession::Presentation(); },
     [] { MatchSession::SetPresentation(Matches::before); }},
    {"SetEndpointServices", [](int w) { SetEndpointServices(Endpoints::Of(w)); },
     [] { return Endpoints::Which(GetEndpointServices()); }, [] { Endpoints::before = GetEndpointServices(); },
     [] { SetEndpointServices(Endpoints::before); }},
    {"LaunchConfig.SetServices", [](int w) { LaunchConfig::SetServices(Launches::Of(w)); },
     [] { return Launches::Which(LaunchConfig::GetServices()); }, [] { Launches::before = LaunchConfig::GetServices(); },
     [] { LaunchConfig::SetServices(Launches::before); }},
    {"SessionAccess.Install", [](int w) { SessionAccess::Install(Sessions::Of(w)); },
     [] { return Sessions::Which(&SessionAccess::Get()); }, [] { Sessions::before = SessionAccess::IsInstalled() ? &SessionAccess::Get() : nullptr; },
     [] { SessionAccess::Install(Sessions::before); }},
    {"BattleFlowHooks.SetPresentation", [](int w) { BattleFlowHooks::SetPresentation(Presentations::Of(w)); },
     [] { return Presentations::Which(&BattleFlowHooks::Presentation()); },
     [] { Presentations::before = &BattleFlowHooks::Presentation(); },
     [] { BattleFlowHooks::SetPresentation(Presentations::before); }},
};

int Warnings(const std::string& text)
{
    int n = 0;
    // Type 2 is a warning, and the text must be equal as a whole, so another installer's warning
    // is not counted.
    for (const game_test::LogEntry& e : game_test::Log())
        n += e.type == 2 && e.text == text ? 1 : 0;
    return n;
}

class InstallerTest : public game_test::GameTestWorld
{
};

TEST_F(InstallerTest, ASecondServiceIsRefusedWithOneWarningAndNullPutsTheDefaultBack)
{
    for (const InstallerCase& c : kInstallers)
    {
        SCOPED_TRACE(c.name);
        const std::string warning = std::string(c.name) + ServiceSlot<void>::kWarningSuffix;
        // Saved before the slot is emptied on the next line; afterwards the earlier service could
        // no longer be read.
        c.keep();
        c.install(0);
        game_test::Log().clear();
        // The checks in this loop are EXPECT, which carries on after a failure. An ASSERT would
        // leave the function before restore and hand a fake to later tests.
        EXPECT_EQ(c.current(), 0);
        c.install(1);
        c.install(1);
        EXPECT_EQ(Warnings(warning), 0) << "the same one again is no second";
        // Two refused calls in a row: fake 1 stays and the count goes from 0 to 1, not 2.
        c.install(2);
        c.install(2);
        EXPECT_EQ(c.current(), 1);
        EXPECT_EQ(Warnings(warning), 1);
        c.install(0);
        EXPECT_EQ(c.current(), 0);
        c.install(2);
        EXPECT_EQ(c.current(), 2);
        // Now fake 2 holds the slot and fake 1 is refused, so what counts is who came first.
        // Emptying the slot did not allow a second warning either.
        c.install(1);
        EXPECT_EQ(c.current(), 2);
        EXPECT_EQ(Warnings(warning), 1) << "one warning for the installer, not one a call";
        // The slot must be empty before restore, or putting the earlier service back over fake 2
        // would itself be refused.
        c.install(0);
        c.restore();
    }
}

} // namespace
