#pragma once

// A started script runtime with the engine API image open, for the suites of
// this folder. Fake bindings are registered by name with their C++
// signature (the last registration wins) and stay for the process, like the
// wrapper slots that cache them; they report to per-test state the fixture
// resets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/engine-api/ManagedTestText.h"

namespace engine_api_test
{
// The engine's log as DebugLogHandler's bindings reach it. One fake for the
// whole process: a slot keeps the first binding it resolves.
struct EngineLogEntry
{
    int32_t type;
    std::string text;
    script::Object* context;
    script::Object* exception;
};
inline std::vector<EngineLogEntry> g_EngineLog;
inline void FakeInternalLog(int32_t type, script::String* text, script::Object* context)
{
    g_EngineLog.push_back({type, Utf8(text), context, nullptr});
}
inline void FakeInternalLogException(script::Object* exception, script::Object* context)
{
    g_EngineLog.push_back({4, MessageOf(exception), context, exception});
}

class EngineApiTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_EngineLog.clear();
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv));
        // After start-up, which registers the real bindings under the names.
        script::AddInternalCall("ZazavEngine.DebugLogHandler::Internal_Log", &FakeInternalLog);
        script::AddInternalCall("ZazavEngine.DebugLogHandler::Internal_LogException", &FakeInternalLogException);
        engine = script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override { CleanupScriptingRuntime(); }

    script::Class* EngineClass(const char* nameSpace, const char* name)
    {
        return script::ClassFromName(engine, nameSpace, name);
    }
    template <class T> T* NewObject() { return static_cast<T*>(script::ObjectNewOrRaise(script::ClassOf<T>())); }

    script::Image* engine = nullptr;
};
} // namespace engine_api_test
