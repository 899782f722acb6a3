/*
 * Supplies the real-time link with settable clocks, reachability and game state, and records what
 * the link does in return. The classes are independent, so a test that needs a consistent time
 * must move their clocks itself. In the session services, calls also change what later queries
 * return: SetWaitIndicator feeds IsWaitIndicatorShown, and showing or closing the dialog changes
 * the top screen name. The dialog's callbacks are stored, and the test runs them to play the
 * user's choice.
 */
#pragma once
// The real-time link's neighbours as recording fakes: a settable real-time
// clock and reachability with the logs kept; the session's game (event
// bus, wait indicator, dialog, scene mode, simulation pause, session
// error); the overlay's GUI; a settable UTC clock.
#include <functional>
#include <string>
#include <vector>

#include "game/network/socket/InputRelay.h"
#include "game/network/socket/SocketEnvironment.h"
#include "game/network/socket/SocketSession.h"
#include "game/network/socket/SyncedClock.h"

namespace zz::game {

class FakeSocketEnvironment : public SocketEnvironment {
public:
    double RealTime() override { return now; }
    int32_t Reachability() override {
        // A hook runs once, inside whatever asked (a connect in progress).
        if (onReachability) {
            // The hook is moved out and cleared before it runs, so a nested Reachability call does
            // not run it again and the hook may install a successor. Reachability is read
            // afterwards, so the hook can still change this call's answer.
            auto hook = std::move(onReachability);
            onReachability = nullptr;
            hook();
        }
        return reachability;
    }
    void LogWarning(const std::string& text) override { warnings.push_back(text); }
    void LogError(const std::string& text) override { errors.push_back(text); }
    bool ErrorContains(const std::string& part) const {
        for (const auto& e : errors)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }
    bool WarningContains(const std::string& part) const {
        for (const auto& e : warnings)
            if (e.find(part) != std::string::npos) return true;
        return false;
    }

    double now = 100.0;
    int32_t reachability = 2;
    std::function<void()> onReachability;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
};

class RecordingSessionServices : public SessionServices {
public:
    struct Event {
        int32_t id;
        std::vector<int32_t> args;
    };
    void PostEvent(int32_t id, const std::vector<int32_t>& a) override { events.push_back({id, a}); }
    int32_t GetAppState() override { return appState; }
    void SetWaitIndicator(bool shown) override {
        indicator = shown;
        log.push_back(shown ? "indicator on" : "indicator off");
    }
    bool IsWaitIndicatorShown() override { return indicator; }
    Text GetTopScreenName() override { return topScreen; }
    void ShowConfirmDialog(const Text& title, const Text&, std::function<void()> c, const Text&,
                           std::function<void()> x) override {
        ++dialogsShown;
        dialogTitle = title;
        // A later dialog replaces both callbacks, and closing the dialog leaves them in place, so
        // they can still be called then.
        confirm = std::move(c);
        cancel = std::move(x);
        // The dialog becomes the top screen, so a caller that checks the screen name sees it as
        // open.
        topScreen = WidenAscii(SocketSession::kConfirmDialogScreen);
        log.push_back("dialog shown");
    }
    void CloseConfirmDialog() override {
        // Cleared only while the dialog is on top, so another screen name set by the test
        // survives; the close is logged regardless.
        if (topScreen == WidenAscii(SocketSession::kConfirmDialogScreen)) topScreen.clear();
        log.push_back("dialog closed");
    }
    Text Localize(const char* key) override { return WidenAscii(key); }
    int32_t GetSceneMode() override { return sceneMode; }
    bool IsSimPaused() override { return simPaused; }
    void SetSimPaused(bool p) override { simPaused = p; }
    void HandleSessionError(int32_t code, bool, const Text&, const Text*) override { sessionErrors.push_back(code); }
    double GameTime() override { return gameTime; }

    std::vector<Event> events;
    std::vector<std::string> log;
    int32_t appState = 3;
    bool indicator = false;
    Text topScreen;
    int dialogsShown = 0;
    Text dialogTitle;
    std::function<void()> confirm, cancel;
    int32_t sceneMode = 0;
    bool simPaused = false;
    std::vector<int32_t> sessionErrors;
    double gameTime = 0;
};

class FakeUnixClock : public UnixClock {
public:
    int64_t NowMicros() const override { return now; }
    int64_t now = 0;
};

class RecordingOverlayGui : public LinkOverlayGui {
public:
    void BeginVertical(const char* style) override { calls.push_back(std::string("begin ") + style); }
    void EndVertical() override { calls.push_back("end"); }
    bool Button(const std::string& caption) override {
        buttons.push_back(caption);
        // Counts down once per button drawn and reports a press when it stood at zero. With 1, the
        // first button returns false and the second true; the default -1 is already past zero, so
        // nothing is pressed.
        return pressButton-- == 0;
    }
    void Label(const std::string& text, float w, float h) override {
        labels.push_back(text);
        // Stays false after the first label of another size, so one check at the end covers all
        // labels.
        sizesOk = sizesOk && w == 300 && h == 20;
    }
    std::vector<std::string> calls, buttons, labels;
    int pressButton = -1;
    bool sizesOk = true;
};

} // namespace zz::game
