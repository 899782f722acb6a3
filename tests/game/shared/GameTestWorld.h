#pragma once

// A started script runtime with the engine API image and the game's image
// open, for the game's suites. The engine's log, as the Debug handler's
// bindings reach it, is recorded (Log()); a suite adds its own classes in
// a test image of its own (TestImageRegistrar, added once per process).

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace game_test
{
struct LogEntry
{
    int32_t type; // the engine's LogType: 0 error, 2 warning, 3 log, 4 exception
    std::string text;
    script::Object* context;
    script::Object* exception;
};
std::vector<LogEntry>& Log();
// Entries of one type.
int CountLog(int32_t type);
std::string Utf8(script::String* s);
std::string MessageOf(script::Object* exception);
std::string ClassNameOf(script::Object* object);

// The managed exception f raises, or null.
template <class F> script::Object* Raised(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        return e.object;
    }
    return nullptr;
}

using TestRegistrar = void (*)(script::ImageBuilder&);
constexpr const char* kTestImage = "GameTest.dll";

class GameTestWorld : public testing::Test
{
protected:
    // The suite's test image (registered once per process, before the first start).
    static void UseTestImage(TestRegistrar registrar);

    void SetUp() override;
    void TearDown() override;

    script::Class* GameClass(const char* name);
    script::Class* TestClass(const char* name);
    script::Image* gameImage = nullptr;
};
} // namespace game_test
