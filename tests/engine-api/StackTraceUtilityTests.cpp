// ZazavEngine.StackTraceUtility: frame formatting from the runtime's stack
// traces, the clean-up of raw trace texts and exception chains.

#include "engine-api/StackTraceUtility.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/engine-api/EngineApiFixture.h"

using namespace engine_api_test;
using ZazavEngine::StackTraceUtility;

namespace TestTrace
{
class Player : public script::Object
{
public:
    void Jump(int32_t height, script::String* name) {}
    static void Tick() {}
};
void Register(script::ImageBuilder& b)
{
    b.Class<Player>("Game.Actors", "Player").Method("Jump", &Player::Jump).Method("Tick", &Player::Tick);
}
} // namespace TestTrace

namespace
{
class StackTraceUtilityTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        static bool once = []
        {
            script::AddImageRegistrar("TestTrace.dll", &TestTrace::Register);
            return true;
        }();
        (void)once;
        EngineApiTest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "TestTrace.dll"), nullptr);
        player =
            script::ClassFromName(script::AssemblyOpen(script::DomainGet(), "TestTrace.dll"), "Game.Actors", "Player");
    }
    script::Method* Method(const char* name) { return script::ClassGetMethodFromName(player, name, -1); }
    std::string Clean(const char* text, bool strip)
    {
        return Utf8(StackTraceUtility::PostprocessStacktrace(text ? script::StringNew(text) : nullptr, strip));
    }
    script::Exception* NewException(const char* name, const char* message, const char* trace,
                                    script::Exception* inner = nullptr)
    {
        script::Exception* e = script::ExceptionFromName(script::GetCorlib(), "System", name, message);
        e->m_StackTrace = trace ? script::StringNew(trace) : nullptr;
        e->m_InnerException = inner;
        return e;
    }

    script::Class* player = nullptr;
};
} // namespace

TEST_F(StackTraceUtilityTest, FramesFormatWithTheirLocationsRelativeToTheProjectFolder)
{
    StackTraceUtility::SetProjectFolder(script::StringNew("C:\\Work\\Game\\"));
    EXPECT_EQ(Utf8(StackTraceUtility::projectFolder), "C:/Work/Game/");
    script::FrameScope outer(Method("Tick"), "C:/Work/Game/Assets/Loop.cs", 12);
    script::FrameScope inner(Method("Jump"), "/elsewhere/Player.cs", 40);
    std::string text = Utf8(StackTraceUtility::ExtractFormattedStackTrace(script::StackTraceNew(0, true)));
    EXPECT_EQ(text, "Game.Actors.Player:Jump(Int32, String) (at /elsewhere/Player.cs:40)\n"
                    "Game.Actors.Player:Tick() (at Assets/Loop.cs:12)\n");
    // The caller's trace: this utility's own frame is skipped, whether C++
    // calls it or the engine invokes it by name.
    EXPECT_EQ(Utf8(StackTraceUtility::ExtractStackTrace()), text);
    script::Method* extract =
        script::ClassGetMethodFromName(EngineClass("ZazavEngine", "StackTraceUtility"), "ExtractStackTrace", 0);
    script::Object* exception = nullptr;
    script::Object* invoked = script::MethodInvoke(extract, nullptr, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Utf8(static_cast<script::String*>(invoked)), text);
    // Without file information there is no location.
    EXPECT_EQ(Utf8(StackTraceUtility::ExtractFormattedStackTrace(script::StackTraceNew(1, false))),
              "Game.Actors.Player:Tick()\n");
    // The frames of the logging path get none either.
    script::FrameScope logging(script::ClassGetMethodFromName(EngineClass("ZazavEngine", "Debug"), "Log", 1),
                               "Debug.cs", 5);
    EXPECT_EQ(Utf8(StackTraceUtility::ExtractFormattedStackTrace(script::StackTraceNew(0, true))).substr(0, 28),
              "ZazavEngine.Debug:Log(Object");
    EXPECT_EQ(ClassNameOf(Raised([] { StackTraceUtility::SetProjectFolder(nullptr); })),
              "System.NullReferenceException");
}

TEST_F(StackTraceUtilityTest, SystemFramesAreRecognisedByPrefix)
{
    EXPECT_TRUE(StackTraceUtility::IsSystemStacktraceType(script::StringNew("System.Collections.Hashtable:Add()")));
    EXPECT_TRUE(StackTraceUtility::IsSystemStacktraceType(script::StringNew("Mono.Runtime:Invoke()")));
    EXPECT_FALSE(StackTraceUtility::IsSystemStacktraceType(script::StringNew("Game.Player:Jump()")));
    int32_t number = 1;
    script::Object* boxed = script::Box(script::ClassOf<int32_t>(), &number);
    EXPECT_EQ(ClassNameOf(Raised([&] { StackTraceUtility::IsSystemStacktraceType(boxed); })),
              "System.InvalidCastException");
}

TEST_F(StackTraceUtilityTest, PostprocessCleansRawTraces)
{
    EXPECT_EQ(Clean(nullptr, true), "");
    EXPECT_EQ(Clean(nullptr, false), "");
    EXPECT_EQ(Clean("  \n\t\n \n", true), ""); // blank lines never reach the folder removal
    // The empty project folder cannot be removed: the engine sets it first.
    EXPECT_EQ(ClassNameOf(Raised([&] { Clean("Game.Player:Jump ()", false); })), "System.ArgumentException");

    StackTraceUtility::SetProjectFolder(script::StringNew("/proj/"));
    struct Case
    {
        const char* raw;
        bool strip;
        const char* clean;
    };
    const Case cases[] = {
        // A run of system lines keeps its last, cut at its location.
        {"System.A:B () (at x.cs:1)\nSystem.C:D () (at y.cs:2)\nGame.P:Q ()\n", true, "System.C:D ()\nGame.P:Q ()\n"},
        // Without strip the system lines stay whole.
        {"System.A:B () (at x.cs:1)\nGame.P:Q ()", false, "System.A:B () (at x.cs:1)\nGame.P:Q ()\n"},
        // A last line is never cut; the stop prefix ends the text.
        {"Game.P:Q ()\n--- End of stack trace from previous location ---\nGame.R:S ()", true, "Game.P:Q ()\n"},
        // Frame prefix, offset and file marker: the location form.
        {"  at Game.P:Q () [0x00012] in /proj/Assets/P.cs:7 ", false, "Game.P:Q () (at Assets/P.cs:7)\n"},
        {"at Game.P:Q () [0x00012] in <filename unknown>:0", false, "Game.P:Q () \n"},
        // Drop markers, the skip prefix and bracketed lines.
        {"stacktrace:\n(wrapper managed-to-native) X:Y ()\n[engine]\nGame.P:Q ()", true, "Game.P:Q ()\n"},
        {"[engine]", false, "[engine]\n"},
        // Backslashes become slashes.
        {"Game.P:Q () (at Assets\\P.cs:3)", false, "Game.P:Q () (at Assets/P.cs:3)\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Clean(c.raw, c.strip), c.clean) << c.raw;
}

TEST_F(StackTraceUtilityTest, AnExceptionChainGivesTheInnermostMessageAndTheFramesInnerFirst)
{
    script::Exception* inner = NewException("InvalidOperationException", "bad state", "Game.Inner:Run ()");
    script::Exception* outer = NewException("Exception", "wrapped", "Game.Outer:Call ()", inner);
    script::String* message = nullptr;
    script::String* trace = nullptr;
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, message, trace);
    EXPECT_EQ(Utf8(message), "InvalidOperationException: bad state");
    EXPECT_EQ(Utf8(trace), "Game.Inner:Run ()\nRethrow as Exception: wrapped\nGame.Outer:Call ()\n");

    // A blank message adds nothing; a single exception has no rethrow line.
    script::Exception* plain = NewException("Exception", "  ", "Game.A:B ()");
    StackTraceUtility::ExtractStringFromExceptionInternal(plain, message, trace);
    EXPECT_EQ(Utf8(message), "Exception");
    EXPECT_EQ(Utf8(trace), "Game.A:B ()\n");

    // The current frames follow.
    script::FrameScope frame(Method("Tick"), "Loop.cs", 3);
    StackTraceUtility::ExtractStringFromExceptionInternal(plain, message, trace);
    EXPECT_EQ(Utf8(trace), "Game.A:B ()\nGame.Actors.Player:Tick() (at Loop.cs:3)\n");

    EXPECT_EQ(
        MessageOf(Raised([&] { StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, message, trace); })),
        "ExtractStringFromExceptionInternal called with null exception");
    EXPECT_EQ(
        ClassNameOf(Raised(
            [&] { StackTraceUtility::ExtractStringFromExceptionInternal(script::StringNew("x"), message, trace); })),
        "System.ArgumentException");
}
