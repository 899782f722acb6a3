/*
 * Binds native simulation functions to the class and method names under which scripts look them
 * up. Table calls go in as direct pointers where their signature fits; the snapshot calls and the
 * two getters pass through small local functions that fix the signature scripts get. The two
 * static classes share one flag set, while the behaviour registers with its native type, parent
 * and fields.
 */
#include "game/simulation/SimulationImage.h"

#include "engine-api/Material.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/Texture.h"
#include "game/simulation/PlatformUtil.h"
#include "game/simulation/QuaternionSpline.h"
#include "game/simulation/SimObjectTable.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;

// Bool-returning snapshot calls as the managed side sees them.
bool Save(int32_t tick)
{
    return SimObjectTable::SaveSnapshot(tick);
}
bool TrySave(int32_t tick)
{
    return SimObjectTable::TrySaveSnapshot(tick);
}
bool Load(int32_t tick)
{
    return SimObjectTable::LoadSnapshot(tick);
}
// The enum goes out as its number, so Running arrives as 5; renumbering SimWorldState changes what
// scripts read.
int32_t State()
{
    return static_cast<int32_t>(SimObjectTable::GetState());
}
int32_t Count()
{
    return SimObjectTable::GetCount();
}
} // namespace

void RegisterSimulationClasses(script::ImageBuilder& image)
{
    using T = SimObjectTable;
    // Sealed and abstract together mark a static class in .NET metadata: it can be neither derived
    // from nor instantiated.
    image.Class("", "SimObjectTable")
        .Sealed()
        .Abstract()
        .Method("Init", &T::Init, kStatic)
        .Method("Shutdown", &T::Shutdown, kStatic)
        .Method("Teardown", &T::Teardown, kStatic)
        .Method("CanRegister", &T::CanRegister, kStatic)
        .Method("IsRunning", &T::IsRunning, kStatic)
        .Method("MarkPrepared", &T::MarkPrepared, kStatic)
        .Method("MarkStopping", &T::MarkStopping, kStatic)
        .Method("LogCount", &T::LogCount, kStatic)
        .Method("SaveSnapshot", &Save, kStatic)
        .Method("TrySaveSnapshot", &TrySave, kStatic)
        .Method("LoadSnapshot", &Load, kStatic)
        .Method("get_State", &State, kStatic)
        .Method("get_Count", &Count, kStatic);

    using Q = QuaternionSpline;
    image.Class("", "QuaternionSpline")
        .Sealed()
        .Abstract()
        .Method("Length", &Q::Length, kStatic)
        .Method("Conjugate", &Q::Conjugate, kStatic)
        .Method("Log", &Q::Log, kStatic)
        .Method("Exp", &Q::Exp, kStatic)
        .Method("SlerpNoInvert", &Q::SlerpNoInvert, kStatic)
        .Method("Squad", &Q::Squad, kStatic)
        .Method("SquadIntermediate", &Q::SquadIntermediate, kStatic)
        .Method("Ease", &Q::Ease, kStatic);

    using M = MaterialTextureSetter;
    // Unlike the two classes above, this one is tied to its native type, and Start goes in without
    // kStatic because it runs on an instance.
    image.Class<M>("", "MaterialTextureSetter")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(M, material))
        .Field(ZZ_MEMBER(M, texture))
        .Method(ZZ_MEMBER(M, Start));
}
} // namespace zz::game
