#pragma once
// The link on the engine: its real time and reachability, the game's logs,
// the event bus and the simulation clock's pause; and the behaviour, kept
// across scene loads, whose Update steps the session objects once a frame.
// Registering the classes in the game's image makes these the defaults.
#include "engine-api/MonoBehaviour.h"
#include "game/network/socket/SocketEnvironment.h"
#include "game/network/socket/SocketSession.h"

namespace script {
class ImageBuilder;
}

namespace zz::game {

class EngineSocketEnvironment final : public SocketEnvironment {
public:
    double RealTime() override;
    int32_t Reachability() override;
    void LogWarning(const std::string& text) override;
    void LogError(const std::string& text) override;
};

// No dialog or scene query exist in the program yet: the dialog is logged,
// quitting is logged. The wait indicator and the top screen's name are the
// UI's once the screens install their hooks (a flag and "" before).
class EngineSessionServices final : public SessionServices {
public:
    static inline void (*setIndicator)(bool shown) = nullptr;
    static inline bool (*indicatorShown)() = nullptr;
    static inline Text (*topScreenName)() = nullptr;
    void PostEvent(int32_t id, const std::vector<int32_t>& arguments) override;
    int32_t GetAppState() override { return 0; }
    void SetWaitIndicator(bool shown) override
    {
        indicator_ = shown;
        if (setIndicator != nullptr)
            setIndicator(shown);
    }
    bool IsWaitIndicatorShown() override { return indicatorShown != nullptr ? indicatorShown() : indicator_; }
    Text GetTopScreenName() override { return topScreenName != nullptr ? topScreenName() : Text(); }
    void ShowConfirmDialog(const Text& title, const Text& body, std::function<void()> confirm,
                           const Text& confirmCaption, std::function<void()> cancel) override;
    void CloseConfirmDialog() override {}
    Text Localize(const char* key) override { return WidenAscii(key); }
    int32_t GetSceneMode() override { return 0; }
    bool IsSimPaused() override;
    void SetSimPaused(bool paused) override;
    void HandleSessionError(int32_t code, bool popup, const Text& text, const Text* detail) override;
    double GameTime() override;

private:
    bool indicator_ = false;
};

class SocketSessionHost : public ZazavEngine::MonoBehaviour {
public:
    static constexpr const char* kObjectName = "SocketSessionHost";

    void Update();
    // Makes the host object once, when the engine is there and playing.
    static void EnsureHostObject();
    static inline bool s_EngineAvailable = false;
    static inline SocketSessionHost* s_Instance = nullptr; // a registered static
};

// The session services a match client uses when given none.
SessionServices* DefaultSessionServices();

void RegisterLinkClasses(script::ImageBuilder& image);

} // namespace zz::game
