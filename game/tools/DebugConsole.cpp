/*
 * Collects log lines, runs typed commands and draws both as an overlay. Log fills the pending
 * list, Update marks it as taken, and LateUpdate rebuilds the output text from it and empties it;
 * OnGUI then draws that text and the input field. Keys go from Update through OnKey, which edits
 * the history, submits the line or calls a game service, depending on whether the input line is
 * open and a roster exists. Log, tail, command list and style are static and shared, while the
 * input, scroll position and section flags belong to the instance. Awake has to run before
 * commands can be found.
 */
#include "game/tools/DebugConsole.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/Input.h"
#include "engine-api/PlayerPrefs.h"
#include "engine-api/Resources.h"
#include "engine-api/TextGenerator.h"
#include "engine-api/SystemInfo.h"
#include "engine-api/TimeScreen.h"
#include "game/flow/GameTime.h"
#include "game/tools/PlayerInput.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
namespace
{
// Not owned: nothing here deletes it, so the installed object must outlive its use or be replaced
// with null first.
IConsoleServices* g_Services = nullptr;

constexpr int32_t kUsedEvent = 12;
constexpr int32_t kKeyDigit2 = 50;
} // namespace

bool IConsoleServices::GetKeyDown(int32_t key)
{
    return ZazavEngine::Input::GetKeyDownInt(key);
}

float IConsoleServices::GetTimeScale()
{
    return ZazavEngine::Time::get_timeScale();
}

void IConsoleServices::SetTimeScale(float scale)
{
    ZazavEngine::Time::set_timeScale(scale);
}

int32_t IConsoleServices::ScreenWidth()
{
    return ZazavEngine::Screen::get_width();
}

int32_t IConsoleServices::ScreenHeight()
{
    return ZazavEngine::Screen::get_height();
}

int32_t IConsoleServices::QualityLevel()
{
    return ZazavEngine::QualitySettings::GetQualityLevel();
}

void IConsoleServices::EngineLog(const std::string& line)
{
    ZazavEngine::Debug::Log(script::StringNew(line.c_str()));
}

void IConsoleServices::SetPreferenceInt(const std::string& key, int32_t value)
{
    ZazavEngine::PlayerPrefs::SetInt(script::StringNew(key.c_str()), value);
}

void IConsoleServices::SetResolution(int32_t width, int32_t height, bool fullScreen)
{
    ZazavEngine::Screen::SetResolution(width, height, fullScreen, 0);
}

script::Object* IConsoleServices::LoadFont(const std::string& path)
{
    return ZazavEngine::Resources::Load(script::StringNew(path.c_str()),
                                        engine_api::TypeOfArgument<ZazavEngine::Font>());
}

void DebugConsole::InitStyle()
{
    IConsoleServices& s = Services();
    // The old handle is released before the style is overwritten, since the struct holds the one
    // copy of it.
    if (textStyle.font != script::kNoGCHandle)
        script::GCHandleFree(textStyle.font);
    textStyle = ConsoleTextStyle{};
    // Scales with the screen by integer division: a height of 1080 gives 21.
    textStyle.fontSize = s.ScreenHeight() / 50;
    // If no font is found the handle stays empty and the skin's font is used. The style still
    // counts as built, so the load is not tried again on each draw.
    if (script::Object* font = s.LoadFont(kFontPath))
        textStyle.font = script::GCHandleNew(font, false);
    textStyleBuilt = true;
}

script::IEnumerator DebugConsole::ShowAfter(script::Object* object, float delay)
{
    // Held across the wait so the collector keeps it.
    const script::GCHandle held = script::GCHandleNew(object, false);
    if (delay > 0.0f)
        co_yield ZazavEngine::WaitForSeconds::New(delay);
    script::Object* target = script::GCHandleGetTarget(held);
    // The target is fetched before the handle is released; from here the local pointer is what
    // refers to the object.
    script::GCHandleFree(held);
    Services().ShowPopup(target, kPopupValue);
}

void DebugConsole::SetServices(IConsoleServices* value)
{
    g_Services = value;
}

IConsoleServices& DebugConsole::Services()
{
    // The fallback is built on first use and stays alive, so the returned reference is valid even
    // when no services were installed.
    static IConsoleServices defaults;
    return g_Services != nullptr ? *g_Services : defaults;
}

DebugConsole* DebugConsole::EnsureInstance()
{
    // Asks the engine whether the object is alive instead of comparing the pointer with null, then
    // creates a replacement that survives scene loads.
    if (!ZazavEngine::Object::op_Implicit(instance))
    {
        ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(kObjectName));
        ZazavEngine::Object::DontDestroyOnLoad(go);
        instance = go->AddComponent<DebugConsole>();
    }
    return instance;
}

// Puts the shared state back to its starting values. The installed services are left in place, and
// so are the fields of an existing instance, which merely stops being the current one.
void DebugConsole::ResetShared()
{
    instance = nullptr;
    logEnabled = true;
    tailEnabled = true;
    output.Clear();
    pending.clear();
    pendingTaken = false;
    tailLimit = 20;
    tail.Clear();
    infoText.clear();
    commands.clear();
    shownLines.clear();
    combinerShared = true;
    // The handle must be released before the style is replaced, or the font would stay held with
    // nothing left to free it.
    if (textStyle.font != script::kNoGCHandle)
        script::GCHandleFree(textStyle.font);
    textStyle = ConsoleTextStyle{};
    textStyleBuilt = false;
}

void DebugConsole::Log(const std::string& line)
{
    if (!logEnabled)
        return;
    // The lines still in the list were already taken by Update, so a new batch starts here.
    if (pendingTaken)
    {
        pendingTaken = false;
        pending.clear();
    }
    // Once 128 lines are waiting, further ones are dropped: the oldest of the batch are kept, not
    // the newest.
    if (static_cast<int32_t>(pending.size()) >= kPendingLimit)
        return;
    pending.push_back(line);
}

// Adds one line to the tail and trims it to tailLimit pieces. The text ends with a line feed, so
// the empty piece after it counts too: with a limit of 20, the 20th line makes 21 pieces, and 19
// lines plus the empty piece remain.
void DebugConsole::AppendTail(const std::string& text)
{
    if (!tailEnabled)
        return;
    tail.Write(text);
    tail.Write(kLineBreak);
    // A named copy, because the string views collected below point into it.
    const std::string whole = tail.ToString();
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;)
    {
        const size_t lf = whole.find('\n', start);
        if (lf == std::string::npos)
        {
            pieces.emplace_back(whole.data() + start, whole.size() - start);
            break;
        }
        pieces.emplace_back(whole.data() + start, lf - start);
        start = lf + 1;
    }
    if (static_cast<int32_t>(pieces.size()) <= tailLimit)
        return;
    // Rebuilt from a copy: the pieces point into the old text. Joined, not
    // each followed by a break: the last piece is the empty one after the
    // final line feed, and a break after it would add a blank piece.
    std::vector<std::string> kept(pieces.end() - tailLimit, pieces.end());
    tail.Clear();
    for (size_t i = 0; i < kept.size(); ++i)
    {
        if (i > 0)
            tail.Write(kLineBreak);
        tail.Write(kept[i]);
    }
}

void DebugConsole::ToggleMark()
{
    if (instance != nullptr)
        instance->mark = !instance->mark;
}

bool DebugConsole::IsMarked()
{
    return instance != nullptr && instance->mark;
}

std::string DebugConsole::FormatFloat(float value)
{
    char buffer[32];
    // 3.14159 gives "3.14". The size passed to snprintf cuts a very long number at 31 characters
    // and keeps the terminator.
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    return buffer;
}

std::string DebugConsole::FormatVector(float x, float y, float z)
{
    return FormatFloat(x) + kVectorSeparator + FormatFloat(y) + kVectorSeparator + FormatFloat(z);
}

// Cuts the text after line feed number n + 1, which is how scrolling hides the top lines. For "a",
// "b", "c", "d" on four lines and n = 1, the second line feed is the cut and "c", "d" remain. An n
// below 1 keeps everything, as with a scroll of 0.
std::string DebugConsole::TrimLines(const std::string& text, int32_t n)
{
    if (n < 1)
        return text;
    int32_t count = 0;
    size_t first = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\n')
            continue;
        if (first == std::string::npos)
            first = i;
        if (count == n)
            return text.substr(i + 1);
        ++count;
    }
    // Fewer line feeds: from the first one on; none at all keeps the text.
    return first == std::string::npos ? text : text.substr(first);
}

// The command list is shared between instances, so it is emptied before registering. Older entries
// would otherwise come first, win their words and call into the previous instance.
void DebugConsole::Awake()
{
    instance = this;
    // The actions are bound to this instance.
    commands.clear();
    RegisterCommands();
}

// Cycles through three states: hidden, shown with the input line, shown without it, then hidden
// again.
void DebugConsole::Toggle()
{
    if (!visible)
    {
        visible = true;
        open = true;
    }
    else if (open)
        open = false;
    else
        visible = false;
}

void DebugConsole::Update()
{
    if constexpr (kDebugKeys)
    {
        IConsoleServices& s = Services();
        bool toggle = false;
        for (int32_t key = 0; key <= kLastKeyCode; ++key)
        {
            if (!s.GetKeyDown(key))
                continue;
            OnKey(key);
            // Collected here and applied once after the scan, so the remaining keys of this frame
            // still see the state from before the toggle.
            toggle = toggle || key == kToggleKey;
        }
        if (toggle)
            Toggle();
    }
    if (pendingTaken)
    {
        pendingTaken = false;
        pending.clear();
    }
    if (!pending.empty())
    {
        for (const std::string& line : pending)
            output.WriteLine(line);
        // Marked rather than cleared, because RefreshOutput still needs the lines to fill
        // shownLines in LateUpdate.
        pendingTaken = true;
    }
}

void DebugConsole::LateUpdate()
{
    // The refresh has to come before the clear, as it copies the pending lines. While the overlay
    // is hidden it returns early, and that frame's lines never reach the log area.
    RefreshOutput();
    pending.clear();
}

// Rebuilds the overlay text in a fixed order: log lines, status, tail. With logging off it returns
// at once, so the text stays as it was and help requested then does not appear.
void DebugConsole::RefreshOutput()
{
    if (!logEnabled || !visible)
        return;
    IConsoleServices& s = Services();
    // Rebuilt whole on every refresh so the overlay stays bounded while no
    // new line arrives.
    if (!pending.empty())
        shownLines = pending;
    output.Clear();
    for (const std::string& line : shownLines)
        output.WriteLine(line);

    std::string status;
    // These are the indices of assets, camera, session, units, query and roster. Their services
    // are requested on every refresh while the section is on.
    for (int32_t section : {1, 2, 3, 4, 5, 16})
        if (sectionFlags[section])
            s.EnsureSectionService(section);
    if (ensureMatch)
        s.EnsureMatch();
    if (showCommandList)
    {
        std::string names;
        for (const ConsoleCommand& command : commands)
            names += command.Name() + " ";
        status = status + names + kLineBreak;
    }
    if (showInfo && !infoText.empty())
        status = status + infoText + kLineBreak;
    if (sectionFlags[8])
        status = status + kQualityLabel + std::to_string(s.QualityLevel()) + kLineBreak;
    // The simulation marker is nested in this test, so it appears next to the input marker and not
    // by itself.
    if (GameTime::GetInputPause().IsPaused())
    {
        status += kInputPausedMarker;
        if (GameTime::GetSimTime().IsPaused())
            status += kSimPausedMarker;
    }
    output.Write(status);
    if (tailEnabled)
        output.Write(tail.Text());
}

void DebugConsole::OnGUI()
{
    if (!visible)
        return;
    IConsoleServices& s = Services();
    IConsoleGui* gui = s.Gui();
    if (gui == nullptr)
        return;
    const float width = static_cast<float>(s.ScreenWidth());
    const int32_t height = s.ScreenHeight();
    // On a 1920 by 1080 screen this is x 10, y 50, width 1910 and height 1030.
    const ConsoleRect area{10.0f, 50.0f, width - 10.0f, static_cast<float>(height - 50)};
    gui->Box(area);
    // Built at the first draw and again after ResetShared lowers the flag.
    if (!textStyleBuilt)
        InitStyle();
    if (output.Length() > 0)
        gui->Label(area, TrimLines(output.ToString(), scroll), textStyle);
    if (open)
    {
        // The name applies to the control drawn next, so this call must stay directly before
        // TextField; FocusControl then finds the field by that name.
        gui->SetNextControlName(kControlName);
        // The returned text is stored back, since the field keeps no text of its own between
        // calls. The height is an integer division: 1080 / 60 gives 18.
        input = gui->TextField({20.0f, 1.0f, width - 10.0f, static_cast<float>(height / 60)}, input);
        gui->FocusControl(kControlName);
        // Typing the toggle key into the field closes the input line.
        if (gui->EventType() == kUsedEvent && (gui->EventKey() == kToggleKey || gui->EventKey() == kKeyDigit2))
            open = false;
    }
}

// Keys that act the same whether or not the input line is open or a roster exists; OnKey falls
// back to it in all three cases.
void DebugConsole::CommonKey(int32_t key)
{
    switch (key)
    {
    case 280:
        // Stops at 0, the top of the text, so 280 pressed at a scroll of 5 gives 0 and not -5.
        scroll = std::max(0, scroll - 10);
        break;
    case 281:
        scroll += 10;
        break;
    case 304:
        Services().ShowFloatingText(kFloatingText);
        break;
    default:
        break;
    }
}

void DebugConsole::Submit()
{
    // Copied first, because the field is emptied before the command runs; it is then clear even if
    // the command throws.
    const std::string line = input;
    // A line equal to the last one is not stored again, and the history position then stays where
    // it was.
    if (history.empty() || history.back() != line)
    {
        // At 51 entries the oldest is removed first, so the list never grows beyond the limit.
        if (static_cast<int32_t>(history.size()) >= kHistoryLimit)
            history.erase(history.begin());
        history.push_back(line);
        // One past the newest entry, so the next step back lands on the line just entered.
        historyIndex = static_cast<int32_t>(history.size());
    }
    input.clear();
    try
    {
        ExecuteCommand(line);
    }
    catch (const std::exception& error)
    {
        // A malformed argument ends the command only; the console goes on.
        Log(error.what());
    }
}

// Routes a key by state. An open input line takes it first, so typing cannot trigger the battle
// keys below; without a roster two keys change the application state while the overlay is visible;
// otherwise the battle keys apply.
void DebugConsole::OnKey(int32_t key)
{
    IConsoleServices& s = Services();
    const auto count = static_cast<int32_t>(history.size());
    if (open)
    {
        switch (key)
        {
        case 13:
        case 10:
        case 271:
        case 284:
            Submit();
            break;
        case 273:
            // The index is -1 until a line is submitted, which makes this key do nothing. With
            // three entries it goes from 3 to 2, 1 and 0, and stays at 0.
            if (historyIndex >= 0)
            {
                if (historyIndex - 1 >= 0)
                    --historyIndex;
                if (historyIndex < count)
                    input = history[historyIndex];
            }
            break;
        case 274:
            // Steps towards newer entries. Going past the last one, from 2 to 3 with three
            // entries, empties the field.
            if (historyIndex < count)
                ++historyIndex;
            if (historyIndex >= 0 && historyIndex < count)
                input = history[historyIndex];
            else
                input.clear();
            break;
        case 292:
            s.LogObjectReport();
            break;
        default:
            CommonKey(key);
            break;
        }
        return;
    }
    if (!s.HasRoster())
    {
        if (visible && key == 104)
            s.GoToAppState(6);
        else if (visible && key == 106)
            s.GoToAppState(8);
        else
            CommonKey(key);
        return;
    }
    switch (key)
    {
    case 52:
        s.TeleportFlaggedUnits();
        break;
    case 54:
        // Switches between 1 and 0. From any other scale, such as 5, the first press returns to 1.
        s.SetTimeScale(s.GetTimeScale() == 1.0f ? 0.0f : 1.0f);
        break;
    case 55:
        s.SetTimeScale(s.GetTimeScale() == 1.0f ? 5.0f : 1.0f);
        break;
    case 48:
        s.HitLocalTeam(kHitTag);
        break;
    case 100:
        PlayerInputList::Get(s.LocalSide()).AddInput(64);
        break;
    case 115:
        PlayerInputList::Get(s.LocalSide()).AddInput(32);
        break;
    case 275:
        PlayerInputList::Get(s.LocalSide()).AddInput(8);
        break;
    case 276:
        PlayerInputList::Get(s.LocalSide()).AddInput(4);
        break;
    default:
        CommonKey(key);
        break;
    }
}

void DebugConsole::ExecuteCommand(const std::string& line)
{
    // Guarantees a first element for args[0] below.
    if (line.empty())
        return;
    if (instance != nullptr)
    {
        // Lowered before the lookup so that help can raise them again; an unknown word therefore
        // also hides the previous help.
        instance->showCommandList = false;
        instance->showInfo = false;
    }
    const ConsoleArgs args = SplitConsoleLine(line);
    for (const ConsoleCommand& command : commands)
    {
        // The first match ends the search, which is what gives earlier registrations priority. A
        // leading space makes the first element empty, so the word after it is not looked up.
        if (command.Matches(args[0]))
        {
            command.Invoke(args);
            return;
        }
    }
}

void RegisterConsoleClasses(script::ImageBuilder& image)
{
    // A new runtime: the old instance and the actions bound to it are gone.
    DebugConsole::ResetShared();
    using C = DebugConsole;
    // The method names are the messages the engine calls, so they must keep this spelling even if
    // the C++ methods are renamed.
    image.Class<C>("", "DebugConsole")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Static("instance", &C::instance, script::kFieldPrivate | script::kFieldStatic)
        .Method("Awake", &C::Awake)
        .Method("Update", &C::Update)
        .Method("LateUpdate", &C::LateUpdate)
        .Method("OnGUI", &C::OnGUI);
}

} // namespace zz::game
