/*
 * Turns environment variables into developer features and describes the tool classes to the script
 * image. The two functions are independent: StartDeveloperSwitches acts at once on what it reads
 * from the environment, while RegisterToolsClasses only fills the builder it is given. The
 * coroutine and player input classes are described here; the console, socket panel, variant
 * browser and tuning classes are left to their own functions.
 */
#include "game/tools/ToolsImage.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "game/flow/GameDebug.h"
#include "game/tools/MemoryReport.h"
#include "game/tools/SimulationDebugger.h"

#include "game/tools/CoroutineScheduler.h"
#include "game/tools/DebugConsole.h"
#include "game/tools/PlayerInput.h"
#include "game/tools/SocketTestPanel.h"
#include "game/tools/TuningServer.h"
#include "game/tools/VariantBrowser.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
}

void StartDeveloperSwitches()
{
    // Only the exact text 1 turns recording on; "true" or "01" does not. The null test must come
    // first, since a std::string cannot be built from a null pointer.
    if (const char* on = std::getenv("ZZ_SIM_RECORD"); on != nullptr && std::string(on) == "1")
    {
        // Outside a template both branches are still compiled, so recordBattles has to be declared
        // in builds without the recorder too.
        if constexpr (kSimulationDebugger)
            SimulationDebugger::recordBattles = true;
        else
            GameDebug::LogWarning("ZZ_SIM_RECORD: this build has no simulation recorder");
    }
    // A variable set to an empty string counts as not set, so no report is tried without a folder.
    if (const char* folder = std::getenv("ZZ_MEMORY_REPORT"); folder != nullptr && *folder != '\0')
    {
        // A report that cannot be written must not stop the game.
        try
        {
            MemoryReport report;
            const std::string statics = report.WriteReports(folder);
            GameDebug::Log(("MemoryReport: " + statics + ", " + report.objectsPath).c_str());
        }
        catch (const std::exception& e)
        {
            GameDebug::LogWarning((std::string("MemoryReport: ") + e.what()).c_str());
        }
    }
}

void RegisterToolsClasses(script::ImageBuilder& image)
{
    using E = ScheduledCoroutine;
    image.Class<E>("", "ScheduledCoroutine")
        .Field(ZZ_MEMBER(E, previous))
        .Field(ZZ_MEMBER(E, next))
        .Field(ZZ_MEMBER(E, routine))
        .Field(ZZ_MEMBER(E, done))
        .Field(ZZ_MEMBER(E, waitFrame))
        .Field(ZZ_MEMBER(E, waitTime))
        .Field(ZZ_MEMBER(E, waitFor));
    using S = CoroutineScheduler;
    image.Class<S>("", "CoroutineScheduler")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("head", &S::head, script::kFieldPrivate)
        .Field("frame", &S::frame, script::kFieldPrivate)
        .Field("time", &S::time, script::kFieldPrivate)
        .Method("Schedule", &S::Schedule)
        .Method("Tick", &S::Tick)
        .Method("Clear", &S::Clear)
        .Method("HasEntries", &S::HasEntries);
    using P = PlayerInputList;
    // Its registered methods are all static, so no C++ type is bound; sealed plus abstract is how
    // script metadata marks a static class.
    image.Class("", "PlayerInputList")
        .Sealed()
        .Abstract()
        .Method("Init", &P::Init, kStatic)
        .Method("ClearAll", &P::ClearAll, kStatic)
        .Method("Poll", &P::Poll, kStatic)
        .Method("CombinedBits", &P::CombinedBits, kStatic)
        .Method("AnyBits", &P::AnyBits, kStatic)
        .Method("AnyButton", &P::AnyButton, kStatic)
        .Method("AnyInput", &P::AnyInput, kStatic)
        .Method("OnSwipeLeft", &P::OnSwipeLeft, kStatic)
        .Method("OnSwipeRight", &P::OnSwipeRight, kStatic)
        .Method("Vibrate", &P::Vibrate, kStatic);
    RegisterConsoleClasses(image);
    RegisterSocketPanelClasses(image);
    RegisterVariantBrowserClasses(image);
    RegisterTuningClasses(image);
}
} // namespace zz::game
