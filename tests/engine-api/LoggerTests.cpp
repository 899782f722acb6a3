// ZazavEngine.Logger's filter and forwarding, and Debug's default logger
// through DebugLogHandler to the engine's log binding.

#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "engine-api/Debug.h"
#include "engine-api/Logger.h"
#include "engine-api/Object.h"
#include "tests/engine-api/EngineApiFixture.h"

using namespace engine_api_test;
using ZazavEngine::Logger;
using ZazavEngine::LogType;

namespace TestLog
{
// A handler written as scripts write one: it records what reaches it.
class RecordingHandler : public script::Object, public ZazavEngine::ILogHandler
{
public:
    struct Entry
    {
        // The tests below read these fields to see what a logger handed over. The object pointers
        // are kept raw so that they can be compared by identity.
        LogType type;
        ZazavEngine::Object* context;
        std::string format;
        script::Array* args;
        script::Exception* exception;
    };
    // Static, so every handler writes to one list and a test needs no pointer to the handler it
    // gave its logger. SetUp empties it, since it would otherwise carry entries from one test to
    // the next.
    static inline std::vector<Entry> entries;

    void LogFormat(LogType type, ZazavEngine::Object* context, script::String* format,
                   script::ArrayOf<script::Object*> args) override
    {
        // args.Get() keeps the array itself rather than a copy of its elements, which lets a test
        // tell a forwarded array from a new one. A null exception marks a formatted message.
        entries.push_back({type, context, Utf8(format), args.Get(), nullptr});
    }
    void LogException(script::Exception* exception, ZazavEngine::Object* context) override
    {
        // This call brings no type, so the entry is given LogType::Exception, with an empty format
        // and no arguments.
        entries.push_back({LogType::Exception, context, "", nullptr, exception});
    }
};

// A message whose text form counts its runs.
class Message : public script::Object
{
public:
    // Counts the conversions to text across all messages; SetUp sets it back to 0.
    static inline int texts = 0;
    script::String* ToString() override
    {
        ++texts;
        return script::StringNew("message");
    }
};

void Register(script::ImageBuilder& b)
{
    // The engine image is opened ahead of the class below that implements one of its interfaces.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    b.Class<RecordingHandler>("TestLog", "RecordingHandler").Implements<ZazavEngine::ILogHandler>();
    // ToString is registered as a virtual method, so that a call the runtime dispatches also lands
    // in the override that counts.
    b.Class<Message>("TestLog", "Message").VirtualMethod("ToString", &Message::ToString);
}
} // namespace TestLog

namespace
{
class LoggerTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        // The initializer of a function-local static runs once per process, so the registrar is
        // added a single time although SetUp runs before each test. It is in place before the base
        // SetUp, and the image it fills is opened after that.
        static bool once = []
        {
            script::AddImageRegistrar("TestLog.dll", &TestLog::Register);
            return true;
        }();
        (void)once;
        EngineApiTest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "TestLog.dll"), nullptr);
        // Both statics outlive a test, so they are reset here; the tests rely on absolute sizes
        // and indexes.
        TestLog::RecordingHandler::entries.clear();
        TestLog::Message::texts = 0;
    }

    Logger* NewLogger() { return Logger::New(NewObject<TestLog::RecordingHandler>()); }
    // Returns how many entries one Log call added, 0 or 1 here. Taking the difference means that
    // the list need not be cleared between calls.
    size_t Passed(Logger* logger, LogType type)
    {
        size_t before = TestLog::RecordingHandler::entries.size();
        logger->Log(type, script::StringNew("m"));
        return TestLog::RecordingHandler::entries.size() - before;
    }
};
} // namespace

TEST_F(LoggerTest, TheFilterPassesTypesUpToItsOwnAndAlwaysExceptions)
{
    struct Case
    {
        // A plain integer, so that the table can hold -1, a filter below every type.
        int32_t filter;
        bool enabled;
        const char* passes; // one character per type 0..4
    };
    // With filter 2, types 0, 1 and 2 pass, 3 is dropped, and 4, the exception type, passes
    // although it is above the filter. Filter -1 leaves only type 4. A disabled logger drops that
    // one too.
    const Case cases[] = {
        {3, true, "11111"}, {2, true, "11101"}, {-1, true, "00001"}, {0, true, "10001"}, {3, false, "00000"},
    };
    for (const Case& c : cases)
    {
        Logger* logger = NewLogger();
        logger->set_filterLogType(static_cast<LogType>(c.filter));
        logger->set_logEnabled(c.enabled);
        std::string passes;
        for (int32_t type = 0; type <= 4; ++type)
        {
            passes += Passed(logger, static_cast<LogType>(type)) ? '1' : '0';
            // The query must agree with what Log just did, so a change to one of the two filter
            // paths alone fails here.
            EXPECT_EQ(logger->IsLogTypeAllowed(static_cast<LogType>(type)), passes.back() == '1');
        }
        EXPECT_EQ(passes, c.passes) << "filter " << c.filter << (c.enabled ? "" : " disabled");
        // LogException knows only the enabled flag.
        size_t before = TestLog::RecordingHandler::entries.size();
        logger->LogException(script::ExceptionFromName(script::GetCorlib(), "System", "Exception", "x"), nullptr);
        EXPECT_EQ(TestLog::RecordingHandler::entries.size() - before, c.enabled ? 1u : 0u);
    }
    // The loop sets both properties on its loggers, so the defaults are read from an untouched
    // one.
    Logger* fresh = NewLogger();
    EXPECT_TRUE(fresh->get_logEnabled());
    EXPECT_EQ(fresh->get_filterLogType(), LogType::Log);
}

TEST_F(LoggerTest, MessagesBecomeTextOnlyWhenTheyPass)
{
    Logger* logger = NewLogger();
    // Warning is 2 and Log is 3, so both plain logs below are stopped by the filter.
    logger->set_filterLogType(LogType::Warning);
    auto* message = NewObject<TestLog::Message>();
    logger->Log(LogType::Log, message);
    logger->Log(script::StringNew("tag"), message); // the tagged form is a plain log too
    // A count of 0 shows that the filter is asked before the message is turned into text.
    EXPECT_EQ(TestLog::Message::texts, 0);
    EXPECT_TRUE(TestLog::RecordingHandler::entries.empty());

    logger->Log(LogType::Error, message);
    EXPECT_EQ(TestLog::Message::texts, 1);
    ASSERT_EQ(TestLog::RecordingHandler::entries.size(), 1u);
    // A reference into the vector: another logged message may reallocate it, so nothing is logged
    // after this line.
    const auto& e = TestLog::RecordingHandler::entries[0];
    EXPECT_EQ(e.type, LogType::Error);
    EXPECT_EQ(e.context, nullptr);
    EXPECT_EQ(e.format, Logger::kOneArgumentFormat);
    // The text travels as the single argument and the format stays a constant, so braces within a
    // message are not read as placeholders.
    ASSERT_EQ(script::ArrayLength(e.args), 1);
    EXPECT_EQ(Utf8(static_cast<script::String*>(script::ArrayGetReference(e.args, 0))), "message");
}

TEST_F(LoggerTest, TheFormsForwardTheirArguments)
{
    Logger* logger = NewLogger();
    // The list grows through the whole test and the indexes below are absolute: one null message,
    // three tagged ones, then two formatted ones make 6.
    auto& entries = TestLog::RecordingHandler::entries;
    // A null message is the null-message text.
    logger->Log(LogType::Log, nullptr);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(Utf8(static_cast<script::String*>(script::ArrayGetReference(entries[0].args, 0))), Logger::kNullMessage);

    // Tagged forms: the tag, then the message, with their types.
    logger->LogWarning(script::StringNew("net"), script::StringNew("slow"));
    logger->LogError(script::StringNew("net"), script::StringNew("down"));
    logger->Log(script::StringNew("net"), script::StringNew("up"));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].type, LogType::Warning);
    EXPECT_EQ(entries[2].type, LogType::Error);
    EXPECT_EQ(entries[3].type, LogType::Log);
    EXPECT_EQ(entries[3].format, Logger::kTagFormat);
    ASSERT_EQ(script::ArrayLength(entries[3].args), 2);
    EXPECT_EQ(Utf8(static_cast<script::String*>(script::ArrayGetReference(entries[3].args, 0))), "net");
    EXPECT_EQ(Utf8(static_cast<script::String*>(script::ArrayGetReference(entries[3].args, 1))), "up");
    EXPECT_NE(entries[1].args, entries[2].args); // a new array for every message

    // Format forms pass the caller's array itself, and the context.
    auto args = script::ArrayOf<script::Object*>::New(1);
    auto* context = NewObject<ZazavEngine::Object>();
    logger->LogFormat(LogType::Assert, context, script::StringNew("{0}!"), args);
    logger->LogFormat(LogType::Warning, script::StringNew("{0}?"), args);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[4].args, args.Get());
    EXPECT_EQ(entries[4].context, context);
    EXPECT_EQ(entries[4].type, LogType::Assert);
    EXPECT_EQ(entries[5].args, args.Get());
    EXPECT_EQ(entries[5].context, nullptr);

    // No handler: the first message that passes raises.
    Logger* orphan = Logger::New(nullptr);
    // Error is 0, so the Log message is dropped before the missing handler is touched, while the
    // Error message reaches it.
    orphan->set_filterLogType(LogType::Error);
    orphan->Log(LogType::Log, nullptr); // filtered: nothing to call
    EXPECT_EQ(ClassNameOf(Raised([&] { orphan->Log(LogType::Error, nullptr); })), "System.NullReferenceException");
}

TEST_F(LoggerTest, DebugFormatsThroughItsDefaultHandlerIntoTheEngineLog)
{
    Logger* logger = ZazavEngine::Debug::get_logger();
    ASSERT_NE(logger, nullptr);
    // Repeated calls must return the same logger, otherwise a filter set on one would be lost on
    // the next.
    EXPECT_EQ(logger, ZazavEngine::Debug::get_logger());
    EXPECT_EQ(ClassNameOf(logger->get_logHandler()), "ZazavEngine.DebugLogHandler");

    auto* context = NewObject<ZazavEngine::Object>();
    ZazavEngine::Debug::Log(script::StringNew("hello"));
    ZazavEngine::Debug::LogWarning(script::StringNew("careful"), context);
    auto args = script::ArrayOf<script::Object*>::New(2);
    int32_t seven = 7;
    // Boxing takes the address of the value. D3 pads the 7 to three digits, so the logged text is
    // "007 x".
    args[0] = script::Box(script::ClassOf<int32_t>(), &seven);
    args[1] = script::StringNew("x");
    ZazavEngine::Debug::LogErrorFormat(context, script::StringNew("{0:D3} {1}"), args);
    auto* exception = script::ExceptionFromName(script::GetCorlib(), "System", "Exception", "boom");
    ZazavEngine::Debug::LogException(exception);

    ASSERT_EQ(g_EngineLog.size(), 4u) << g_EngineLog.back().text;
    // The log binding receives the type as a number: 3 for a log, 2 for a warning, 0 for an error.
    EXPECT_EQ(g_EngineLog[0].type, 3);
    EXPECT_EQ(g_EngineLog[0].text, "hello");
    EXPECT_EQ(g_EngineLog[0].context, nullptr);
    EXPECT_EQ(g_EngineLog[1].type, 2);
    EXPECT_EQ(g_EngineLog[1].text, "careful");
    EXPECT_EQ(g_EngineLog[1].context, context);
    EXPECT_EQ(g_EngineLog[2].type, 0);
    EXPECT_EQ(g_EngineLog[2].text, "007 x");
    // The exception is compared by identity: the object itself arrives, not its text.
    EXPECT_EQ(g_EngineLog[3].exception, exception);
    EXPECT_EQ(g_EngineLog[3].context, nullptr);

    // Through the runtime, as scripts call it.
    script::Method* log = script::ClassGetMethodFromName(script::ClassOf<ZazavEngine::Debug>(), "Log", 1);
    // A reference argument is passed as the object pointer itself. Log is static, so the invoke
    // below gets a null instance, and an exception would come back through raised.
    void* callArgs[] = {script::StringNew("managed")};
    script::Object* raised = nullptr;
    script::MethodInvoke(log, nullptr, callArgs, &raised);
    EXPECT_EQ(raised, nullptr);
    ASSERT_EQ(g_EngineLog.size(), 5u);
    EXPECT_EQ(g_EngineLog[4].text, "managed");
}
