#pragma once

// The window's events as the host's events: the left mouse button is one
// finger (began on press, moved while dragged, ended on release) and a
// second button pressed while it is held is a second finger, at the window
// point divided by the window's scale (the screen's points); typed text
// and Return are the host keyboard's "key" events (they reach the
// on-screen keyboard when it is shown, nothing otherwise); Escape is the
// engine's key 27 down and up ("keycode" events); losing focus resigns
// the application, regaining it activates it, minimising sends it to the
// background and restoring brings it back; closing asks the run to end.

#include <string>
#include <vector>

#include "platform/ios/HostApplication.h"

union SDL_Event;

struct WindowHostEvent
{
    std::string type; // "touch", "key", "keycode", "resign", "activate", "background", "foreground"
    HostInputEvent input;
};

class WindowInput
{
public:
    // `scale`: window pixels per screen point; the screen's size in points.
    WindowInput(float scale, float screenWidth, float screenHeight);

    // Appends what `event` means to the host.
    void Translate(const SDL_Event& event, std::vector<WindowHostEvent>& out);

    bool CloseRequested() const { return m_Close; }
    bool Active() const { return m_Active; }
    bool Minimised() const { return m_Minimised; }

    // Finger ids of the first and second button.
    static constexpr int kFirstFinger = 1;
    static constexpr int kSecondFinger = 2;
    static constexpr int kEscapeKey = 27;

private:
    void Touch(const char* phase, int finger, std::vector<WindowHostEvent>& out) const;
    void EndFingers(const char* phase, std::vector<WindowHostEvent>& out);
    void Resign(std::vector<WindowHostEvent>& out);
    void Activate(std::vector<WindowHostEvent>& out);
    void MoveTo(int x, int y);

    float m_Scale, m_Width, m_Height;
    float m_X = 0.0f, m_Y = 0.0f;
    bool m_First = false;
    unsigned m_SecondButton = 0; // the SDL button that holds the second finger
    bool m_Active = true;        // the host launches active
    bool m_Minimised = false;
    bool m_Close = false;
};
