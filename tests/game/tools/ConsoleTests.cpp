// The debug console: its command registry, the input line and history, the
// intake and tail, the debug keys and the commands, over recording services.

#include <algorithm>
#include <string>
#include <vector>

#include "game/flow/GameTime.h"
#include "game/tools/DebugConsole.h"
#include "game/tools/PlayerInput.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;

// Implements the console's services so that a test can see what a command did: calls that change
// something append a text line to log or an entry to popups, and queries answer from constants or
// from the public fields below. The time scale is the exception, since SetTimeScale writes the
// field GetTimeScale reads back.
class RecordingServices : public IConsoleServices
{
public:
    // One key code at a time reads as down, and it stays down until the test changes keyDown, so
    // every Update in a row sees the same press.
    bool GetKeyDown(int32_t key) override { return key == keyDown; }
    float GetTimeScale() override { return timeScale; }
    void SetTimeScale(float scale) override { timeScale = scale; }
    int32_t ScreenWidth() override { return 800; }
    int32_t ScreenHeight() override { return 600; }
    int32_t QualityLevel() override { return 2; }
    void EngineLog(const std::string& line) override { log.push_back(line); }
    void SetPreferenceInt(const std::string& key, int32_t value) override
    {
        log.push_back(key + "=" + std::to_string(value));
    }
    // The third argument is left out of the record, so tests can check the size but not the flag.
    void SetResolution(int32_t w, int32_t h, bool) override
    {
        log.push_back("res " + std::to_string(w) + "x" + std::to_string(h));
    }
    bool HasRoster() override { return roster; }
    IConsoleGui* Gui() override { return gui; }
    // The path is logged before the font is returned, so a load counts even when font is null.
    script::Object* LoadFont(const std::string& path) override
    {
        log.push_back("font " + path);
        return font;
    }
    void ShowPopup(script::Object* object, float value) override
    {
        popups.emplace_back(object, value);
    }
    void StartModeRoutine() override { log.push_back("mode"); }
    void ReportLog(const std::string&) override { log.push_back("report"); }

    int32_t keyDown = -1;
    IConsoleGui* gui = nullptr;
    script::Object* font = nullptr;
    std::vector<std::pair<script::Object*, float>> popups;
    float timeScale = 1.0f;
    bool roster = false;
    std::vector<std::string> log;
};

// Owns one console and the services it calls. The console's registry, intake and services pointer
// are static, so both SetUp and TearDown reset them to keep one test's state out of the next.
class ConsoleTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        DebugConsole::ResetShared();
        // The services must be in place before the console is created and woken below.
        DebugConsole::SetServices(&services);
        PlayerInputList::Reset();
        GameTime::GetSimTime().SetPaused(false);
        console = script::New<DebugConsole>();
        // The raw console pointer does not keep the object alive for the collector; this root
        // does.
        root.emplace_back(console);
        console->Awake();
    }
    void TearDown() override
    {
        DebugConsole::ResetShared();
        // The static pointer refers to a member of this fixture, so it has to be cleared before
        // the fixture is destroyed.
        DebugConsole::SetServices(nullptr);
        PlayerInputList::Reset();
        // The roots are released while the runtime world still exists, hence before the base
        // TearDown.
        root.clear();
        GameTestWorld::TearDown();
    }
    // Enters a line as a user would: fills the input, then sends key 13, the carriage return. It
    // does not open the console, so callers set open first.
    void Type(const std::string& line)
    {
        console->input = line;
        console->OnKey(13);
    }

    RecordingServices services;
    DebugConsole* console = nullptr;
    std::vector<script::Rooted<script::Object>> root;
};

TEST_F(ConsoleTest, RegistryMatchesLowerCasedWordsInRegistrationOrder)
{
    ASSERT_EQ(DebugConsole::commands.size(), 36u);
    EXPECT_EQ(DebugConsole::commands[0].Name(), "help");
    // Pins a position as well as the count: matching depends on registration order, so inserting a
    // command earlier in the list shows up here.
    EXPECT_EQ(DebugConsole::commands[24].aliases.front(), DebugConsole::kControlName);

    DebugConsole::ExecuteCommand("TIMESCALE 2");
    EXPECT_EQ(services.timeScale, 2.0f);

    // A line of spaces matches nothing; it only drops the help output.
    console->showCommandList = console->showInfo = true;
    DebugConsole::ExecuteCommand("   ");
    EXPECT_FALSE(console->showCommandList);
    EXPECT_FALSE(console->showInfo);
    EXPECT_EQ(services.timeScale, 2.0f);

    // "go" belongs to the mode command and the log switch: the earlier runs.
    services.roster = true;
    DebugConsole::ExecuteCommand("go");
    EXPECT_TRUE(DebugConsole::logEnabled);
    // The whole log is compared, so this also shows that nothing but the mode routine was
    // recorded, neither by the log switch nor by the earlier lines.
    EXPECT_EQ(services.log, std::vector<std::string>{"mode"});
    // "hide" belongs to the report command and the close command.
    console->open = true;
    DebugConsole::ExecuteCommand("hide");
    // Had the close command run, open would now be false.
    EXPECT_TRUE(console->open);
}

TEST_F(ConsoleTest, HelpIsStoredOnFirstCallAndReportsUnknownWords)
{
    ConsoleCommand command({"a", "b"}, "desc", "use", {});
    const std::string first = command.GetHelp();
    EXPECT_NE(first.find("a, b"), std::string::npos);
    // The text was built by the first GetHelp call, so a later change to the description does not
    // reach it.
    command.description = "changed";
    EXPECT_EQ(command.GetHelp(), first);
    // A command without aliases has no first alias to use as its name and falls back to the
    // placeholder.
    EXPECT_EQ(ConsoleCommand({}, "", "", {}).Name(), ConsoleCommand::kPlaceholderName);

    DebugConsole::ExecuteCommand("help");
    EXPECT_TRUE(console->showCommandList);
    // Help with a word replaces the command list by the info text, even when the word is unknown.
    DebugConsole::ExecuteCommand("help zzz");
    EXPECT_FALSE(console->showCommandList);
    EXPECT_TRUE(console->showInfo);
    EXPECT_EQ(DebugConsole::InfoText(), std::string(DebugConsole::kHelpPrefix) + DebugConsole::kUnknownCommand + "zzz");
    // The argument is matched without regard to case too, and an alias finds the full entry with
    // its names joined by a comma and a space.
    DebugConsole::ExecuteCommand("help TS");
    EXPECT_NE(DebugConsole::InfoText().find("timescale, ts"), std::string::npos);
}

TEST_F(ConsoleTest, HistoryKeepsDistinctLinesAndBrowsesWithinBounds)
{
    console->open = true;
    console->OnKey(273); // Up on a fresh console
    EXPECT_EQ(console->historyIndex, -1);
    EXPECT_EQ(console->input, "");

    Type("a");
    // Repeating the last entry adds nothing, so the size stays 1.
    Type("a");
    EXPECT_EQ(console->history.size(), 1u);
    EXPECT_EQ(console->input, "");
    console->OnKey(273);
    EXPECT_EQ(console->input, "a");
    // Already at the oldest entry: another Up stays on index 0 instead of running off the list.
    console->OnKey(273);
    EXPECT_EQ(console->input, "a");
    EXPECT_EQ(console->historyIndex, 0);
    console->OnKey(274); // past the newest
    EXPECT_EQ(console->input, "");

    Type("b");
    Type("a"); // equal to an older, not the last entry
    // Only the last entry is compared with the new line, so a, b, a are all kept.
    EXPECT_EQ(console->history.size(), 3u);
    // With the 3 entries above, 52 more lines would make 55. The history holds 51, so the oldest
    // four (a, b, a and line0) are gone and line1 to line51 remain.
    for (int i = 0; i < 52; ++i)
        Type("line" + std::to_string(i));
    EXPECT_EQ(console->history.size(), 51u);
    EXPECT_EQ(console->history.front(), "line1");
    EXPECT_EQ(console->history.back(), "line51");
}

TEST(ConsoleTrimLines, SkipsScrolledLines)
{
    struct Case
    {
        std::string text;
        int32_t n;
        std::string expected;
    };
    // A count of zero or less returns the text unchanged. With 1, the text from after the second
    // line break remains, which is c. When the breaks run out first, the result starts at the last
    // one found, so 5 on two lines leaves the break and b; text without any break comes back
    // whole.
    const Case cases[] = {
        {"a\nb\nc", 0, "a\nb\nc"}, {"a\nb\nc", -3, "a\nb\nc"}, {"a\nb\nc", 1, "c"},
        {"a\nb", 5, "\nb"},        {"a\nb\nc\n", 2, ""},       {"abc", 2, "abc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DebugConsole::TrimLines(c.text, c.n), c.expected) << c.text << " " << c.n;
}

TEST_F(ConsoleTest, DebugKeysDriveTheBattle)
{
    console->scroll = 5;
    console->OnKey(280);
    // From 5 the scroll lands on 0, not below it; the other key then moves it to 10.
    EXPECT_EQ(console->scroll, 0);
    console->OnKey(281);
    EXPECT_EQ(console->scroll, 10);

    services.roster = true;
    services.timeScale = 5.0f;
    // Key 54 steps the time scale down through 5, 1 and 0, and key 55 takes the same steps back
    // up. The exact comparisons work because the steps are set values, not products.
    console->OnKey(54);
    EXPECT_EQ(services.timeScale, 1.0f);
    console->OnKey(54);
    EXPECT_EQ(services.timeScale, 0.0f);
    console->OnKey(55);
    EXPECT_EQ(services.timeScale, 1.0f);
    console->OnKey(55);
    EXPECT_EQ(services.timeScale, 5.0f);

    PlayerInputList::Init();
    for (int32_t key : {100, 115, 275, 276})
        console->OnKey(key);
    // The four keys leave four separate bits, 108 in sum, in the input of player 0, and player 1
    // stays empty.
    EXPECT_EQ(PlayerInputList::Get(0).Bits(), 64u + 32u + 8u + 4u);
    EXPECT_EQ(PlayerInputList::Get(1).Bits(), 0u);

    // While the input line is open, the same keys only edit it.
    console->open = true;
    console->OnKey(54);
    // With the line closed, key 54 would have taken the scale from 5 to 1 as above.
    EXPECT_EQ(services.timeScale, 5.0f);
}

TEST_F(ConsoleTest, UpdateScansKeysAndTogglesTheDisplay)
{
    if (!kDebugKeys)
        GTEST_SKIP() << "built without the debug keys";
    // The key stays down for all three updates, and each one moves the display a step: shown with
    // the input line open, shown with it closed, then hidden.
    services.keyDown = DebugConsole::kToggleKey;
    console->Update();
    EXPECT_TRUE(console->visible && console->open);
    console->Update();
    EXPECT_TRUE(console->visible && !console->open);
    console->Update();
    EXPECT_FALSE(console->visible);
}

TEST_F(ConsoleTest, IntakeIsBoundedAndOutputIsRebuiltEachRefresh)
{
    for (int i = 0; i < 130; ++i)
        DebugConsole::Log("line" + std::to_string(i));
    EXPECT_EQ(DebugConsole::pending.size(), 128u);
    // A full intake refuses new lines rather than dropping old ones: line128 and line129 are lost
    // and line127 stays last.
    EXPECT_EQ(DebugConsole::pending.back(), "line127");

    DebugConsole::ResetShared();
    // ResetShared cleared the static state that Awake had set up, so the console is woken again.
    console->Awake();
    DebugConsole::logEnabled = false;
    DebugConsole::Log("dropped");
    EXPECT_TRUE(DebugConsole::pending.empty());
    DebugConsole::logEnabled = true;

    for (int i = 0; i < 30; ++i)
        DebugConsole::AppendTail(std::string("t").append(std::to_string(i)));
    const std::string tail = DebugConsole::tail.ToString();
    // The tail ends with a line break, so 20 here means 19 breaks: 30 lines went in and the older
    // ones were dropped.
    EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n') + 1, 20);
    // The newest line closes the tail; 4 is the length of t29 and its break.
    EXPECT_EQ(tail.rfind("t29\n"), tail.size() - 4);

    console->visible = true;
    console->ensureMatch = false;
    DebugConsole::Log("hello");
    console->Update();
    console->LateUpdate();
    const std::string first = DebugConsole::output.ToString();
    // Searching backwards from position 0 can match at the start alone, so this is a starts-with
    // check.
    EXPECT_EQ(first.rfind("hello\n", 0), 0u);
    console->Update();
    console->LateUpdate();
    // A second refresh without new input must give the same text. If LateUpdate appended to the
    // output instead of rebuilding it, the text would grow.
    console->LateUpdate();
    EXPECT_EQ(DebugConsole::output.ToString(), first);
    // A pause of the simulation shows in the status.
    GameTime::GetSimTime().SetPaused(true);
    console->LateUpdate();
    EXPECT_NE(DebugConsole::output.ToString().find(DebugConsole::kSimPausedMarker), std::string::npos);
    // The simulation clock is shared by the process, so the pause is undone before the test ends.
    GameTime::GetSimTime().SetPaused(false);
}

TEST_F(ConsoleTest, CommandsParseTheirArguments)
{
    // Values are held within 0 to 3, so 10 gives 3 and -1 gives 0. A missing or unreadable number
    // gives 1, and the whole word must be a number: 2x gives 1, not 2.
    const std::pair<const char*, float> scales[] = {
        {"ts 10", 3.0f}, {"ts -1", 0.0f}, {"ts fast", 1.0f}, {"ts", 1.0f}, {"ts 0.5", 0.5f}, {"ts 2x", 1.0f}};
    for (const auto& [line, expected] : scales)
    {
        // None of the expected results is 2, so a command that did nothing would fail.
        services.timeScale = 2.0f;
        DebugConsole::ExecuteCommand(line);
        EXPECT_EQ(services.timeScale, expected) << line;
    }

    DebugConsole::ExecuteCommand("logswitch");
    EXPECT_FALSE(DebugConsole::logEnabled);
    DebugConsole::ExecuteCommand("logswitch");
    EXPECT_TRUE(DebugConsole::logEnabled);
    // Each switch so far left one entry in the services' log.
    EXPECT_EQ(services.log.size(), 2u);
    DebugConsole::ExecuteCommand("logswitch off");
    EXPECT_FALSE(DebugConsole::logEnabled);
    services.log.clear();

    DebugConsole::ExecuteCommand("section QUALITY");
    EXPECT_TRUE(console->sectionFlags[8]);
    DebugConsole::ExecuteCommand("section lockstep");
    EXPECT_TRUE(console->sectionFlags[12]);
    DebugConsole::ExecuteCommand("section nosuch");
    // The unknown name set no flag, so just the two sections chosen before are on.
    EXPECT_EQ(std::count(console->sectionFlags.begin(), console->sectionFlags.end(), true), 2);
    // Three section commands ran, yet the preference was written once.
    EXPECT_EQ(services.log, std::vector<std::string>{std::string(DebugConsole::kSectionPreference) + "=1"});
    services.log.clear();

    DebugConsole::ExecuteCommand("res set 640");
    // With the height missing, the command makes no change and does not throw.
    EXPECT_TRUE(services.log.empty());
    DebugConsole::ExecuteCommand("res set 640 480");
    EXPECT_EQ(services.log, std::vector<std::string>{"res 640x480"});
    // The width ends in the letter O, not a zero. It is rejected instead of being read as 64, and
    // called directly the exception reaches the caller.
    EXPECT_THROW(DebugConsole::ExecuteCommand("res set 64O 480"), std::invalid_argument);
    EXPECT_THROW(DebugConsole::ExecuteCommand("lock NoSuchKind"), std::invalid_argument);

    // Typed into the console, a failing command leaves a line instead of escaping.
    console->open = true;
    Type("res set x y");
    // The exception was caught, but its line went through the intake, which the earlier logswitch
    // off still closes. The same input with logging on leaves one line.
    EXPECT_EQ(DebugConsole::pending.size(), 0u); // logEnabled is off
    DebugConsole::logEnabled = true;
    Type("res set x y");
    EXPECT_EQ(DebugConsole::pending.size(), 1u);

    DebugConsole::ExecuteCommand("clear");
    EXPECT_EQ(std::count(console->sectionFlags.begin(), console->sectionFlags.end(), true), 0);
    EXPECT_FALSE(DebugConsole::tailEnabled);
}
// Draws nothing and keeps the text and style of each label. The text field returns its text
// unchanged, so drawing does not edit the input line.
class RecordingConsoleGui : public IConsoleGui
{
public:
    void Box(const ConsoleRect&) override {}
    void Label(const ConsoleRect&, const std::string& text) override { labels.push_back(text); }
    void Label(const ConsoleRect& rect, const std::string& text, const ConsoleTextStyle& style) override
    {
        styles.push_back(style);
        // Forwarding to the plain form puts styled text into labels too, while styles gets one
        // entry per styled call.
        Label(rect, text);
    }
    void SetNextControlName(const std::string&) override {}
    std::string TextField(const ConsoleRect&, const std::string& text) override { return text; }
    void FocusControl(const std::string&) override {}
    int32_t EventType() override { return 0; }
    int32_t EventKey() override { return 0; }

    std::vector<std::string> labels;
    std::vector<ConsoleTextStyle> styles;
};

TEST_F(ConsoleTest, TheLogAreaIsDrawnInAStyleBuiltOnce)
{
    RecordingConsoleGui gui;
    services.gui = &gui;
    script::Rooted<script::Object> font(script::New<script::Object>());
    services.font = font.Get();
    console->visible = true;
    DebugConsole::output.Write("a\nb");
    console->OnGUI();
    console->OnGUI();
    // One styled label per OnGUI call; the single font load checked below shows that the second
    // call reused the style.
    ASSERT_EQ(gui.styles.size(), 2u);
    const ConsoleTextStyle& style = gui.styles[0];
    // The size follows the screen height: 600 / 50 gives 12.
    EXPECT_EQ(style.fontSize, 600 / 50);
    EXPECT_EQ(style.alignment, 0);
    EXPECT_EQ(style.clipping, 0);
    // The style keeps the font through a GC handle, not a pointer, so the handle is resolved
    // before comparing.
    EXPECT_EQ(script::GCHandleGetTarget(style.font), font.Get());
    EXPECT_EQ(style.color[0] + style.color[1] + style.color[2] + style.color[3], 4.0f);
    EXPECT_EQ(std::count(services.log.begin(), services.log.end(), std::string("font ") + DebugConsole::kFontPath), 1);

    // Without a font resource the skin's font is used.
    services.font = nullptr;
    // Called directly, InitStyle builds the style again, and the missing font leaves the empty
    // handle in place of the earlier one.
    DebugConsole::InitStyle();
    EXPECT_EQ(DebugConsole::textStyle.font, script::kNoGCHandle);
}

TEST_F(ConsoleTest, ShowAfterWaitsThenHandsTheObjectToThePopup)
{
    script::Rooted<script::Object> shown(script::New<script::Object>());
    // Zero and negative delays skip the wait, so their first step already shows the popup and ends
    // the routine; 0.75 needs one wait in between.
    for (float delay : {0.0f, -1.0f, 0.75f})
    {
        SCOPED_TRACE(delay);
        services.popups.clear();
        script::Rooted<script::Object> routine(DebugConsole::ShowAfter(shown.Get(), delay).Get());
        script::IEnumerator e(routine.Get());
        EXPECT_TRUE(services.popups.empty()); // nothing before the first step
        if (delay > 0.0f)
        {
            ASSERT_TRUE(e.MoveNext());
            // Current returns a plain object, so it is first taken as a yield instruction and then
            // checked at run time for the wait type.
            auto* wait = dynamic_cast<ZazavEngine::WaitForSeconds*>(static_cast<ZazavEngine::YieldInstruction*>(e.Current()));
            ASSERT_NE(wait, nullptr);
            EXPECT_FLOAT_EQ(wait->m_Seconds, delay);
            EXPECT_TRUE(services.popups.empty());
        }
        EXPECT_FALSE(e.MoveNext());
        ASSERT_EQ(services.popups.size(), 1u);
        EXPECT_EQ(services.popups[0].first, shown.Get());
        // The popup's own value is 5 whatever the delay was.
        EXPECT_EQ(services.popups[0].second, 5.0f);
    }
}
} // namespace
