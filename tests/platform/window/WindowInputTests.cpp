// The window's mouse, keys and window changes as the host's events.

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/window/WindowInput.h"

namespace
{
// Builds SDL events by hand, feeds them through WindowInput::Translate and compares the resulting
// host events, one line of text each, with an expected list. The small builders fill in just the
// fields the tests need, and Translated runs a whole sequence through one WindowInput. The order
// inside a sequence matters, because what an event gives depends on the buttons, focus and
// minimising seen before it.
SDL_Event Button(uint32_t type, uint8_t button, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The button mask in e.motion.state is not filled in, so the moves the cases expect have to come
// from the presses sent earlier.
SDL_Event Motion(int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

SDL_Event Window(uint8_t what)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

SDL_Event Key(uint32_t type, SDL_Keycode key, uint8_t repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    return e;
}

// One event as "type phase id x y" ("type" alone for life-cycle events).
std::string Describe(const WindowHostEvent& e)
{
    // Positions are cut to whole points, so a difference in the fraction alone would not show.
    if (e.type == "touch")
        return "touch " + e.input.phase + " " + std::to_string(e.input.touchId) + " " +
               std::to_string(int(e.input.x)) + " " + std::to_string(int(e.input.y));
    if (e.type == "key")
        return "key " + e.input.phase + (e.input.text.empty() ? "" : " " + e.input.text);
    if (e.type == "keycode")
        return "keycode " + e.input.phase + " " + std::to_string(e.input.count);
    return e.type;
}

std::vector<std::string> Translated(WindowInput& input, const std::vector<SDL_Event>& events)
{
    // All events append to this one list, so the expected lines cover the whole sequence in order,
    // and an event that gives nothing leaves no line.
    std::vector<WindowHostEvent> out;
    for (const SDL_Event& e : events)
        input.Translate(e, out);
    std::vector<std::string> text;
    for (const WindowHostEvent& e : out)
        text.push_back(Describe(e));
    return text;
}

using Lines = std::vector<std::string>;
} // namespace

TEST(WindowInput, MouseButtonsAreFingersAtTheScreensPoints)
{
    struct Case
    {
        const char* name;
        std::vector<SDL_Event> events;
        Lines expected;
    };
    // At scale 2 the pixel 374, 666 is the point 187, 333. In the third case the middle button
    // becomes finger 2 because the left is already down; the right is then a third button, so its
    // press and release give nothing, nor does the repeated left press. In the last case -50 and
    // 2000 become 0 and 667, and 900 (450 points) becomes 375: both edges are included.
    const Case cases[] = {
        {"press, drag and release of the left button is one touch, at half the window pixels",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 374, 666), Motion(400, 700),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 410, 710)},
         {"touch began 1 187 333", "touch moved 1 200 350", "touch ended 1 205 355"}},
        {"a second button held with the first is a second finger",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 100),
          Motion(120, 100), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 120, 100),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 120, 100)},
         {"touch began 1 50 50", "touch began 2 50 50", "touch moved 1 60 50", "touch moved 2 60 50",
          "touch ended 2 60 50", "touch ended 1 60 50"}},
        {"other buttons alone, a third button, and moves without a button touch nothing",
         {Motion(10, 10), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 10), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10),
          Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 10), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 10, 10), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10)},
         {"touch began 1 5 5", "touch began 2 5 5"}},
        {"a drag out of the window stays on the screen's edge",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10), Motion(-50, 2000),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 900, -3)},
         {"touch began 1 5 5", "touch moved 1 0 667", "touch ended 1 375 0"}},
    };
    for (const Case& c : cases)
    {
        // A new translator for each case: the third one ends with buttons still held, which would
        // carry over into the next.
        WindowInput input(2.0f, 375.0f, 667.0f);
        EXPECT_EQ(Translated(input, c.events), c.expected) << c.name;
    }
}

TEST(WindowInput, TypedKeysGoToTheKeyboardAndEscapeIsTheBackKey)
{
    WindowInput input(1.0f, 375.0f, 667.0f);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "h\xc3\xa9");
    // Typed characters come from SDL_TEXTINPUT, so the key-down of a gives nothing, or the letter
    // would arrive twice. Return and keypad Enter act on the press alone; Escape reports press and
    // release, and its repeat is dropped so that a held key stays one press.
    const Lines lines = Translated(input, {text, Key(SDL_KEYDOWN, SDLK_RETURN), Key(SDL_KEYUP, SDLK_RETURN),
                                    Key(SDL_KEYDOWN, SDLK_KP_ENTER), Key(SDL_KEYDOWN, SDLK_ESCAPE),
                                    Key(SDL_KEYDOWN, SDLK_ESCAPE, 1), Key(SDL_KEYUP, SDLK_ESCAPE),
                                    Key(SDL_KEYDOWN, SDLK_a)});
    EXPECT_EQ(lines, (Lines{"key text h\xc3\xa9", "key return", "key return", "keycode down 27", "keycode up 27"}));
}

TEST(WindowInput, FocusMinimisingAndClosingAreTheApplicationsLifeCycle)
{
    struct Case
    {
        const char* name;
        std::vector<SDL_Event> events;
        Lines expected;
        bool active, closed;
    };
    // A WindowInput starts out active, so the first focus gain gives nothing. While minimised, a
    // focus gain is ignored too, and the restore brings foreground and then activate. The
    // cancelled touch comes before resign and keeps its last position, 20 20; the later release of
    // that button gives no second end. Closing sends no event: it shows in CloseRequested, and the
    // input stays active.
    const Case cases[] = {
        {"focus lost resigns once, regained activates once",
         {Window(SDL_WINDOWEVENT_FOCUS_GAINED), Window(SDL_WINDOWEVENT_FOCUS_LOST), Window(SDL_WINDOWEVENT_FOCUS_LOST),
          Window(SDL_WINDOWEVENT_FOCUS_GAINED), Window(SDL_WINDOWEVENT_FOCUS_GAINED)},
         {"resign", "activate"},
         true,
         false},
        {"minimising resigns, then enters the background; restoring comes back in front",
         {Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_FOCUS_GAINED), Window(SDL_WINDOWEVENT_MINIMIZED),
          Window(SDL_WINDOWEVENT_RESTORED), Window(SDL_WINDOWEVENT_RESTORED)},
         {"resign", "background", "foreground", "activate"},
         true,
         false},
        {"a finger down when focus goes is cancelled; clicks while inactive touch nothing",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 20, 20), Window(SDL_WINDOWEVENT_FOCUS_LOST),
          Motion(30, 30), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 30),
          Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 30)},
         {"touch began 1 20 20", "touch cancelled 1 20 20", "resign"},
         false,
         false},
        {"the window's close button", {Window(SDL_WINDOWEVENT_CLOSE)}, {}, true, true},
        {"the quit event", {[] { SDL_Event e{}; e.type = SDL_QUIT; return e; }()}, {}, true, true},
    };
    for (const Case& c : cases)
    {
        WindowInput input(1.0f, 375.0f, 667.0f);
        EXPECT_EQ(Translated(input, c.events), c.expected) << c.name;
        EXPECT_EQ(input.Active(), c.active) << c.name;
        EXPECT_EQ(input.CloseRequested(), c.closed) << c.name;
    }
}
