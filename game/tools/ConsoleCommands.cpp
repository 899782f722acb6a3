// The console's commands in registration order; an earlier command wins a
// word two commands share.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "game/flow/GameTime.h"
#include "game/flow/LockRegistry.h"
#include "game/tools/DebugConsole.h"

namespace zz::game
{
namespace
{
// A name's position here is its index in sectionFlags, so the order matters: lockstep at 12 and
// quality at 8 are tested by number in other methods. A name inserted before them would shift
// those meanings.
constexpr const char* kSectionNames[DebugConsole::kSectionCount] = {
    "general", "assets", "camera",   "session", "units",   "query",   "fps",      "memory", "quality",
    "network", "input",  "sim",      "lockstep", "audio",  "effects", "ui",       "roster", "skills",
    "ai",      "physics", "anim",    "shaders", "textures", "pools",  "events",   "server"};

// The position is the parameter number handed to SetGlobalEffect: intensity is 0, radius is 1, and
// -1 stands for neither.
constexpr const char* kParameterWords[2] = {"intensity", "radius"};

// Succeeds when the whole text is one number: "1.5" is accepted, "1.5x" is not. The value may be
// overwritten even when the result is false.
bool ParseFloat(const std::string& text, float& value)
{
    // For an empty text strtof converts nothing and leaves end at the start, which is also the end
    // of the text. Without this test an empty argument would count as a number.
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

// Accepts digits with an optional minus sign and nothing around them: "+5", "12a" and the
// overflowing "3000000000" all throw. Submit catches the exception and logs its text; code that
// calls ExecuteCommand directly receives it.
int32_t ParseInt(const std::string& text)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw std::invalid_argument("not an integer: " + text);
    return value;
}

// Lock kinds by name or by number, as the platform's enum parsing takes them.
LockKind ParseLockKind(const std::string& text)
{
    // Names are tried first and must match exactly, case included. Any other text goes to
    // ParseInt, so an unknown name ends in its exception.
    for (int32_t kind = 0; kind < LockRegistry::kKindCount; ++kind)
        if (text == LockRegistry::KindName(kind))
            return static_cast<LockKind>(kind);
    const int32_t number = ParseInt(text);
    if (number < 0)
        throw std::invalid_argument("not a lock kind: " + text);
    return static_cast<LockKind>(number);
}

script::Object* ConsoleRequester()
{
    return reinterpret_cast<script::Object*>(script::StringNew(DebugConsole::kObjectName));
}

// On unless the off-word follows.
bool SwitchValue(const ConsoleArgs& a)
{
    // The comparison is exact: "launcha" and "launcha on" give true, "launcha off" gives false,
    // and "launcha OFF" gives true.
    return !(a.size() >= 2 && a[1] == DebugConsole::kOffWord);
}
} // namespace

std::map<std::string, int32_t>& DebugConsole::SectionTable()
{
    // Filled on the first call and shared by later ones, so callers may compare iterators from
    // separate calls, as SectionCommand does.
    static std::map<std::string, int32_t> table = []
    {
        std::map<std::string, int32_t> t;
        for (int32_t i = 0; i < kSectionCount; ++i)
            t.emplace(kSectionNames[i], i);
        return t;
    }();
    return table;
}

void DebugConsole::HelpCommand(const ConsoleArgs& args)
{
    if (args.size() < 2)
    {
        showCommandList = true;
        return;
    }
    // The report starts as the unknown-word text and is replaced on a match, so a loop that finds
    // nothing needs no extra case.
    std::string report = kUnknownCommand + args[1];
    // Taken by reference because GetHelp stores the built line in the command; a copy would lose
    // it.
    for (ConsoleCommand& command : commands)
    {
        if (command.Matches(args[1]))
        {
            report = command.GetHelp();
            break;
        }
    }
    infoText = kHelpPrefix + report;
    // ExecuteCommand lowers this flag before it runs a command, so the text stays up until the
    // next command line.
    showInfo = true;
}

void DebugConsole::SectionCommand(const ConsoleArgs& args)
{
    if (args.size() < 2)
        return;
    // The table's keys are lower case, so "FPS" is found as fps, index 6. An unknown name changes
    // nothing.
    const auto found = SectionTable().find(ToLowerText(args[1]));
    if (found == SectionTable().end())
        return;
    // Sections add up: showing a second one leaves the first on, and the clear command switches
    // them off together.
    sectionFlags[found->second] = true;
    if (found->second == 12)
        Services().SetPreferenceInt(kSectionPreference, 1);
}

void DebugConsole::RegisterCommands()
{
    using Words = std::vector<std::string>;
    // The action comes before the help texts here so that commands without help can leave them
    // out; the constructor takes it last. The list is static, so nothing is captured.
    auto add = [](Words words, ConsoleAction action, std::string description = {}, std::string usage = {})
    { commands.emplace_back(std::move(words), std::move(description), std::move(usage), std::move(action)); };
    // Looks the services up when an action runs, not when it is registered, so a later SetServices
    // call also reaches commands that already exist.
    auto s = [] { return &Services(); };

    add({"help"}, [this](const ConsoleArgs& a) { HelpCommand(a); }, "lists the commands or explains one",
        "[command]");
    add({"servertest", "st"}, [s](const ConsoleArgs&) { s()->ServerTestRequest(); });
    add({"resetpref", "rp"}, [s](const ConsoleArgs&) { s()->SetPreferenceInt(kPreferenceKey, -2); });
    add({"progress", "prog"}, [s](const ConsoleArgs&) { s()->StartProgressRoutine(); });
    // An empty action is legal: the word still matches and ends the search, and Invoke skips the
    // call.
    add({"noop", "nop"}, {});
    add({"lock", "lk"},
        [](const ConsoleArgs& a)
        {
            // Exactly one argument is required. A trailing space adds an empty element, which
            // makes the size 3, and the line is then ignored.
            if (a.size() == 2)
                LockRegistry::Acquire(ParseLockKind(a[1]), ConsoleRequester());
        });
    add({"unlock", "ulk"},
        [](const ConsoleArgs& a)
        {
            if (a.size() == 2)
                LockRegistry::Release(ParseLockKind(a[1]), ConsoleRequester());
        });
    add({"simpause", "sp"},
        [](const ConsoleArgs&)
        {
            SimTime& sim = GameTime::GetSimTime();
            sim.SetPaused(!sim.IsPaused());
        });
    add({"watch", "raycast"}, [s](const ConsoleArgs&) { s()->StartWatchRoutine(); },
        "follows the last UI raycast hit", "raycast");
    add({"stepunits", "step"}, [s](const ConsoleArgs&) { s()->StepAllUnits(); });
    add({"res"},
        [s](const ConsoleArgs& a)
        {
            // "res set 1280 720" splits into four elements and asks for full screen. Both sizes
            // are parsed before the call, so a bad height leaves the resolution alone.
            if (a.size() >= 4 && a[1] == kSetWord)
            {
                const int32_t width = ParseInt(a[2]);
                const int32_t height = ParseInt(a[3]);
                s()->SetResolution(width, height, true);
            }
            else if ((a.size() == 2 || a.size() == 3) && a[1] == kListWord)
                s()->ListResolutions();
        });
    add({"mode", "go"},
        [s](const ConsoleArgs&)
        {
            if (s()->HasRoster())
                s()->StartModeRoutine();
        });
    add({"clear"},
        [this, s](const ConsoleArgs&)
        {
            // Besides the sections this drops the help output, stops the match service being
            // requested on refresh and turns the tail off. AppendTail ignores text from then on,
            // until tailEnabled is raised again.
            sectionFlags.fill(false);
            showCommandList = false;
            showInfo = false;
            ensureMatch = false;
            tailEnabled = false;
            s()->SetPreferenceInt(kSectionPreference, 0);
        },
        "switches every status section off", "");
    add({"msg"},
        [s](const ConsoleArgs& a)
        {
            if (a.size() >= 2)
                s()->SendMessageTo(a[1], kMessageName);
        });
    add({"section"}, [this](const ConsoleArgs& a) { SectionCommand(a); }, "shows a status section", "<name>");
    add({"crashlog", "hide"}, [s](const ConsoleArgs&) { s()->ReportLog(kReportText); });
    add({"matchtest", "mt"}, [s](const ConsoleArgs&) { s()->MatchTestRequest(); });
    add({"scrollup", "su"}, [this](const ConsoleArgs&) { scroll = std::max(0, scroll - 10); });
    add({"scrolldown", "sd"}, [this](const ConsoleArgs&) { scroll += 10; });
    add({"logswitch", "go"},
        [s](const ConsoleArgs& a)
        {
            // Without an argument the switch flips. With one, "on" in any letter case turns
            // logging on and any other word turns it off.
            logEnabled = a.size() < 2 ? !logEnabled : ToLowerText(a[1]) == kOnWord;
            // Reported through the engine's log, because the console's own Log drops lines once
            // logging is off.
            s()->EngineLog(std::string(kLogLabel) + (logEnabled ? "true" : "false"));
        });
    add({"timescale", "ts"},
        [s](const ConsoleArgs& a)
        {
            float value = 0.0f;
            // "ts 5" is clamped to 3 and "ts -1" to 0, while an absent or unreadable number
            // restores the normal scale of 1.
            if (a.size() >= 2 && ParseFloat(a[1], value))
                s()->SetTimeScale(std::clamp(value, 0.0f, 3.0f));
            else
                s()->SetTimeScale(1.0f);
        },
        "sets the time scale, 0 to 3", "<scale>");
    add({"followcam"}, [s](const ConsoleArgs&) { s()->FollowCamera(kCameraName); });
    add({"effect"},
        [s](const ConsoleArgs& a)
        {
            // Fewer than three arguments switch the effect off with weight 0 and no parameter.
            if (a.size() < 4)
            {
                s()->SetGlobalEffect(0.0f, -1, 0.0f);
                return;
            }
            int32_t parameter = -1;
            float value = 0.0f;
            // A parameter number is kept when both its word and its value are good: "effect radius
            // 0.5 x" gives parameter 1 and value 0.5. An unknown word leaves -1 and 0, still with
            // weight 1.
            for (int32_t p = 0; p < 2; ++p)
                if (a[1] == kParameterWords[p] && ParseFloat(a[2], value))
                    parameter = p;
            s()->SetGlobalEffect(1.0f, parameter, value);
        });
    add({"sessionerror"}, [s](const ConsoleArgs&) { s()->SimulateSessionError(); });
    add({kControlName, "hide"}, [this](const ConsoleArgs&) { open = false; });
    add({"mark", "mk"}, [this](const ConsoleArgs&) { mark = !mark; });
    add({"collect"}, [s](const ConsoleArgs&) { s()->CollectObjects(); });
    add({"combiner", "comb"},
        [](const ConsoleArgs& a)
        { combinerShared = a.size() < 2 ? !combinerShared : ToLowerText(a[1]) == kOnWord; });
    // Registers launcha to launchd for switches 0 to 3. The index is captured by value, since the
    // actions outlive the loop.
    for (int32_t i = 0; i < 4; ++i)
        add({std::string("launch") + static_cast<char>('a' + i)},
            [s, i](const ConsoleArgs& a) { s()->SetLaunchSwitch(i, SwitchValue(a)); });
    add({"refresh", "rf"}, [s](const ConsoleArgs&) { s()->RefreshServerData(); });
    add({"screen", "scr"}, [s](const ConsoleArgs&) { s()->OpenDebugScreen(); });
    add({"launche"}, [s](const ConsoleArgs& a) { s()->SetLaunchSwitch(4, SwitchValue(a)); });
    add({"nothing"}, {});
}

} // namespace zz::game
