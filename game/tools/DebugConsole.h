#pragma once
// DebugConsole: the developer overlay over the game view: a log area fed by
// a static intake any code may call, a one-line command input with a
// history, a status area whose sections console commands switch on, and
// debug keys that drive a battle from the keyboard. At most one instance.
// The per-frame key scan exists only in builds with USE_DEBUG_KEYS.
//
// What it reaches of the engine, the screens and the battle goes through
// IConsoleServices, whose defaults call the engine where it has the call and
// otherwise do nothing; the game's image installs the game's own. The
// immediate-mode GUI is IConsoleGui (EngineConsoleGui over the engine's GUI
// in the running program, a fake in the suites). Main thread only: Log and
// AppendTail take no lock.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "game/shared/TextWriter.h"
#include "game/tools/ConsoleCommand.h"

namespace zz::game
{

#if defined(USE_DEBUG_KEYS)
inline constexpr bool kDebugKeys = true;
#else
inline constexpr bool kDebugKeys = false;
#endif

struct ConsoleRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

// The log area's immediate-mode text style.
struct ConsoleTextStyle
{
    int32_t alignment = 0; // upper left
    int32_t clipping = 0;  // overflow
    int32_t fontSize = 0;
    script::GCHandle font = script::kNoGCHandle; // none: the skin's font
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
};

// The immediate-mode calls the console draws with.
class IConsoleGui
{
public:
    virtual ~IConsoleGui() = default;
    virtual void Box(const ConsoleRect& rect) = 0;
    virtual void Label(const ConsoleRect& rect, const std::string& text) = 0;
    virtual void Label(const ConsoleRect& rect, const std::string& text, const ConsoleTextStyle&) { Label(rect, text); }
    virtual void SetNextControlName(const std::string& name) = 0;
    // Returns the field's text after this event.
    virtual std::string TextField(const ConsoleRect& rect, const std::string& text) = 0;
    virtual void FocusControl(const std::string& name) = 0;
    // The current event: its type and key code.
    virtual int32_t EventType() = 0;
    virtual int32_t EventKey() = 0;
};

class IConsoleServices
{
public:
    virtual ~IConsoleServices() = default;
    // Engine.
    virtual bool GetKeyDown(int32_t key);
    virtual float GetTimeScale();
    virtual void SetTimeScale(float scale);
    virtual int32_t ScreenWidth();
    virtual int32_t ScreenHeight();
    virtual int32_t QualityLevel();
    virtual void EngineLog(const std::string& line);
    virtual void SetPreferenceInt(const std::string& key, int32_t value);
    virtual void SetResolution(int32_t width, int32_t height, bool fullScreen);
    virtual void ListResolutions() {}
    virtual IConsoleGui* Gui() { return nullptr; }
    // The resource at `path` when it is a font, else none.
    virtual script::Object* LoadFont(const std::string& path);
    // The UI scene root's pop-up display; none until the UI lands.
    virtual void ShowPopup(script::Object* object, float value) { (void)object, (void)value; }
    // Game: the rest reach services the game's image wires in.
    virtual bool HasRoster() { return false; }
    virtual int32_t LocalSide() { return 0; }
    virtual void GoToAppState(int32_t) {}
    virtual void LogObjectReport() {}
    virtual void ShowFloatingText(const std::string&) {}
    virtual void EnsureSectionService(int32_t) {}
    virtual void EnsureMatch() {}
    virtual void TeleportFlaggedUnits() {}
    virtual void HitLocalTeam(const std::string&) {}
    virtual void DefeatUnits() {}
    virtual void DefeatOpponent() {}
    virtual void ServerTestRequest() {}
    virtual void MatchTestRequest() {}
    virtual void StepAllUnits() {}
    virtual void StartModeRoutine() {}
    virtual void SendMessageTo(const std::string&, const std::string&) {}
    virtual void ReportLog(const std::string&) {}
    virtual void FollowCamera(const std::string&) {}
    virtual void SetGlobalEffect(float weight, int32_t parameter, float value)
    {
        (void)weight, (void)parameter, (void)value;
    }
    virtual void SimulateSessionError() {}
    virtual void CollectObjects() {}
    virtual void SetLaunchSwitch(int32_t, bool) {}
    virtual void RefreshServerData() {}
    virtual void OpenDebugScreen() {}
    virtual void StartProgressRoutine() {}
    virtual void StartWatchRoutine() {}
};

class DebugConsole : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kObjectName = "DebugConsole";
    static constexpr const char* kFontPath = "Fonts/DebugConsole";
    static constexpr float kPopupValue = 5.0f;
    static constexpr const char* kControlName = "consoleinput";
    static constexpr const char* kLineBreak = "\n";
    static constexpr const char* kVectorSeparator = ", ";
    static constexpr const char* kQualityLabel = "quality: ";
    static constexpr const char* kInputPausedMarker = "[input paused]";
    static constexpr const char* kSimPausedMarker = "[sim paused]";
    static constexpr const char* kFloatingText = "debug";
    static constexpr const char* kHitTag = "console";
    static constexpr const char* kHelpPrefix = "help: ";
    static constexpr const char* kUnknownCommand = "unknown command: ";
    static constexpr const char* kSectionPreference = "debug_console_section";
    static constexpr const char* kPreferenceKey = "debug_console_reset";
    static constexpr const char* kLogLabel = "console log: ";
    static constexpr const char* kCameraName = "DebugFollowCamera";
    static constexpr const char* kReportText = "debug console report";
    static constexpr const char* kMessageName = "OnDebugMessage";
    static constexpr const char* kOnWord = "on";
    static constexpr const char* kOffWord = "off";
    static constexpr const char* kSetWord = "set";
    static constexpr const char* kListWord = "list";
    static constexpr int32_t kSectionCount = 26;
    static constexpr int32_t kPendingLimit = 128;
    static constexpr int32_t kHistoryLimit = 51;
    static constexpr int32_t kLastKeyCode = 328;
    static constexpr int32_t kToggleKey = 283; // F2

    // Shared state.
    static inline DebugConsole* instance = nullptr;
    static inline bool logEnabled = true;
    static inline bool tailEnabled = true;
    static inline TextWriter output;
    static inline ConsoleTextStyle textStyle;
    static inline bool textStyleBuilt = false; // none until InitStyle
    static inline std::vector<std::string> pending;
    static inline bool pendingTaken = false;
    static inline int32_t tailLimit = 20;
    static inline TextWriter tail;
    static inline std::string infoText;
    static inline std::vector<ConsoleCommand> commands;
    // The lines the log area shows, kept so every refresh rebuilds output.
    static inline std::vector<std::string> shownLines;
    static inline bool combinerShared = true;

    static void SetServices(IConsoleServices* value); // null: the defaults
    static IConsoleServices& Services();
    // Creates the console's object (kept across loads) when none is alive.
    static DebugConsole* EnsureInstance();
    static DebugConsole* Instance() { return instance; }
    // Forgets the instance and every shared state (tests and a new run).
    static void ResetShared();

    static void Log(const std::string& line);
    static void AppendTail(const std::string& text);
    static const std::string& InfoText() { return infoText; }
    static void SetInfoText(std::string text) { infoText = std::move(text); }
    static void ToggleMark();
    static bool IsMarked();
    static std::string FormatFloat(float value);
    static std::string FormatVector(float x, float y, float z);
    static std::string EmptyText() { return {}; }
    static std::string TrimLines(const std::string& text, int32_t n);
    static void InitStyle();
    // Waits `delay` seconds (when above 0), then shows `object` as the pop-up.
    static script::IEnumerator ShowAfter(script::Object* object, float delay);
    static void ExecuteCommand(const std::string& line);
    static std::map<std::string, int32_t>& SectionTable();

    // Engine messages.
    void Awake();
    void Update();
    void LateUpdate();
    void OnGUI();

    void Toggle();
    void OnKey(int32_t key);
    void RefreshOutput();
    void RegisterCommands();
    void DefeatUnits() { Services().DefeatUnits(); }
    void DefeatOpponent() { Services().DefeatOpponent(); }

    bool open = false;
    bool visible = false;
    std::array<bool, kSectionCount> sectionFlags{};
    bool showCommandList = false;
    bool showInfo = false;
    bool ensureMatch = true;
    bool mark = false;
    int32_t scroll = 0;
    std::string input;
    std::vector<std::string> history;
    int32_t historyIndex = -1;

private:
    void Submit();
    void CommonKey(int32_t key);
    void HelpCommand(const ConsoleArgs& args);
    void SectionCommand(const ConsoleArgs& args);
};

// The game's class of this module in the game's image.
void RegisterConsoleClasses(script::ImageBuilder& image);

} // namespace zz::game
