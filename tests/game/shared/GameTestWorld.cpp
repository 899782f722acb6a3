/*
 * Gives each test a freshly started script runtime and records what the engine's log bindings
 * receive. Image registrars are added once per process, while the runtime itself starts in SetUp
 * and stops in TearDown. The order in SetUp matters: registrars go in before the start, and the
 * recording log functions after it, so that they replace the real ones. The string helpers turn
 * managed objects into plain text, with placeholders for null, so that a failed check stays
 * readable.
 */
#include "tests/game/shared/GameTestWorld.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "game/image/GameImage.h"
#include "game/shared/BackgroundJob.h"
#include "game/shared/DiagnosticSinks.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace game_test
{
namespace
{
// Texts are copied, but context and exception are bare pointers into the current test's runtime.
std::vector<LogEntry> g_Log;
TestRegistrar g_TestRegistrar = nullptr;

void FakeInternalLog(int32_t type, script::String* text, script::Object* context)
{
    g_Log.push_back({type, Utf8(text), context, nullptr});
}
void FakeInternalLogException(script::Object* exception, script::Object* context)
{
    // Filed as type 4, so CountLog(4) finds exceptions apart from ordinary errors.
    g_Log.push_back({4, MessageOf(exception), context, exception});
}
void RegisterTestImage(script::ImageBuilder& b)
{
    // Opened before the suite's registrar runs, since its classes may refer to engine or game
    // types.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    script::AssemblyOpen(script::DomainGet(), zz::game::kGameImageFileName);
    if (g_TestRegistrar != nullptr)
        g_TestRegistrar(b);
}
} // namespace

std::vector<LogEntry>& Log()
{
    return g_Log;
}
int CountLog(int32_t type)
{
    int n = 0;
    for (const LogEntry& e : g_Log)
        n += e.type == type ? 1 : 0;
    return n;
}
std::string Utf8(script::String* s)
{
    if (s == nullptr)
        return "<null>";
    char* text = script::StringToCString(s);
    std::string out = text != nullptr ? text : "";
    // The C string is a heap copy that the caller must free.
    std::free(text);
    return out;
}
std::string MessageOf(script::Object* exception)
{
    return exception != nullptr ? Utf8(script::ExceptionGetMessage(exception)) : "<no exception>";
}
std::string ClassNameOf(script::Object* object)
{
    if (object == nullptr)
        return "<null>";
    char* text = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(object)));
    std::string s = text != nullptr ? text : "";
    std::free(text);
    return s;
}

void GameTestWorld::UseTestImage(TestRegistrar registrar)
{
    g_TestRegistrar = registrar;
}

void GameTestWorld::SetUp()
{
    g_Log.clear();
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       engine_api::AddEngineApiImageRegistrar();
                       zz::game::AddGameImageRegistrar();
                       script::AddImageRegistrar(kTestImage, &RegisterTestImage);
                   });
    const char* argv[] = {""};
    ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv));
    // After start-up, which registers the real bindings under the names.
    script::AddInternalCall("ZazavEngine.DebugLogHandler::Internal_Log", &FakeInternalLog);
    script::AddInternalCall("ZazavEngine.DebugLogHandler::Internal_LogException", &FakeInternalLogException);
    // Looked up again for each test, because the previous image went away with its runtime.
    gameImage = script::AssemblyOpen(script::DomainGet(), zz::game::kGameImageFileName);
    ASSERT_NE(gameImage, nullptr);
    ASSERT_NE(script::AssemblyOpen(script::DomainGet(), kTestImage), nullptr);
    // Clears any sinks an earlier test installed.
    zz::game::SetExceptionSink(nullptr);
    zz::game::SetWarningSink(nullptr);
}

void GameTestWorld::TearDown()
{
    // A job's worker still holds a handle into the runtime.
    for (int i = 0; i < 5000 && zz::game::BackgroundJobBase::ActiveWorkers() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    CleanupScriptingRuntime();
}

script::Class* GameTestWorld::GameClass(const char* name)
{
    return script::ClassFromName(gameImage, "", name);
}
script::Class* GameTestWorld::TestClass(const char* name)
{
    return script::ClassFromName(script::AssemblyOpen(script::DomainGet(), kTestImage), "", name);
}
} // namespace game_test
