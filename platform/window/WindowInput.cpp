/*
 * Turns SDL events into host events while tracking which fingers are down and whether the
 * application is active or minimised. Translate is the entry point and appends zero or more events
 * per call, in the order the host should receive them. Both fingers share the one mouse position
 * in m_X and m_Y, which MoveTo has to update before Touch reports it. The state flags filter out
 * repeats, so a second focus loss or minimise adds nothing.
 */
#include "platform/window/WindowInput.h"

#include <SDL.h>

#include <algorithm>

// A scale of zero or below, or NaN, becomes 1, since MoveTo divides by it.
WindowInput::WindowInput(float scale, float screenWidth, float screenHeight)
    : m_Scale(scale > 0.0f ? scale : 1.0f), m_Width(screenWidth), m_Height(screenHeight)
{
}

void WindowInput::MoveTo(int x, int y)
{
    // A drag that leaves the window stays on the screen's edge.
    m_X = std::clamp(float(x) / m_Scale, 0.0f, m_Width);
    // At scale 2 on a screen 800 points high, y 1700 becomes 850 and is held at 800, while y -10
    // becomes 0.
    m_Y = std::clamp(float(y) / m_Scale, 0.0f, m_Height);
}

void WindowInput::Touch(const char* phase, int finger, std::vector<WindowHostEvent>& out) const
{
    WindowHostEvent e;
    e.type = "touch";
    e.input.type = "touch";
    e.input.phase = phase;
    e.input.touchId = finger;
    e.input.x = m_X;
    e.input.y = m_Y;
    out.push_back(std::move(e));
}

void WindowInput::EndFingers(const char* phase, std::vector<WindowHostEvent>& out)
{
    // The flags tell which fingers are down, so they are cleared only after the events are sent. A
    // button release that arrives later finds them clear and adds no second ending.
    if (m_First)
        Touch(phase, kFirstFinger, out);
    if (m_SecondButton != 0)
        Touch(phase, kSecondFinger, out);
    m_First = false;
    m_SecondButton = 0;
}

void WindowInput::Resign(std::vector<WindowHostEvent>& out)
{
    if (!m_Active)
        return;
    // Fingers down when the window loses focus never see their release.
    EndFingers("cancelled", out);
    // The cancelled touches are already in the list, so the host gets them before "resign".
    m_Active = false;
    out.push_back({"resign", {}});
}

void WindowInput::Activate(std::vector<WindowHostEvent>& out)
{
    // Focus gained while minimised is ignored; the restore case clears m_Minimised first and then
    // calls this.
    if (m_Active || m_Minimised)
        return;
    m_Active = true;
    out.push_back({"activate", {}});
}

void WindowInput::Translate(const SDL_Event& event, std::vector<WindowHostEvent>& out)
{
    switch (event.type)
    {
    case SDL_QUIT: m_Close = true; break;
    case SDL_MOUSEBUTTONDOWN:
        if (!m_Active)
            break;
        MoveTo(event.button.x, event.button.y);
        // Another button counts only while the left one is held and no second finger exists, so a
        // right click alone does nothing.
        if (event.button.button == SDL_BUTTON_LEFT && !m_First)
        {
            m_First = true;
            Touch("began", kFirstFinger, out);
        }
        else if (event.button.button != SDL_BUTTON_LEFT && m_First && m_SecondButton == 0)
        {
            m_SecondButton = event.button.button;
            Touch("began", kSecondFinger, out);
        }
        break;
    case SDL_MOUSEMOTION:
        // Plain hovering is no touch, so motion without a finger down is dropped.
        if (!m_First && m_SecondButton == 0)
            break;
        MoveTo(event.motion.x, event.motion.y);
        if (m_First)
            Touch("moved", kFirstFinger, out);
        if (m_SecondButton != 0)
            Touch("moved", kSecondFinger, out);
        break;
    case SDL_MOUSEBUTTONUP:
        // Moves first so that "ended" carries the point of release.
        MoveTo(event.button.x, event.button.y);
        if (event.button.button == SDL_BUTTON_LEFT && m_First)
        {
            // The second finger stays down when the first lifts, and keeps moving until its own
            // button is released.
            m_First = false;
            Touch("ended", kFirstFinger, out);
        }
        else if (m_SecondButton != 0 && event.button.button == m_SecondButton)
        {
            m_SecondButton = 0;
            Touch("ended", kSecondFinger, out);
        }
        break;
    case SDL_TEXTINPUT:
    {
        WindowHostEvent e;
        e.type = e.input.type = "key";
        e.input.phase = "text";
        e.input.text = event.text.text;
        out.push_back(std::move(e));
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        const SDL_Keycode key = event.key.keysym.sym;
        const bool down = event.type == SDL_KEYDOWN;
        // Key repeats pass here, so holding Return sends it again and again, whereas Escape below
        // reports one "down" per press.
        if ((key == SDLK_RETURN || key == SDLK_KP_ENTER) && down)
        {
            WindowHostEvent e;
            e.type = e.input.type = "key";
            e.input.phase = "return";
            out.push_back(std::move(e));
        }
        else if (key == SDLK_ESCAPE && event.key.repeat == 0)
        {
            WindowHostEvent e;
            e.type = e.input.type = "keycode";
            e.input.phase = down ? "down" : "up";
            e.input.count = kEscapeKey;
            out.push_back(std::move(e));
        }
        break;
    }
    case SDL_WINDOWEVENT:
        switch (event.window.event)
        {
        case SDL_WINDOWEVENT_FOCUS_LOST: Resign(out); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: Activate(out); break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (m_Minimised)
                break;
            // Resigning comes before "background"; it adds nothing if the focus loss was reported
            // earlier.
            Resign(out);
            m_Minimised = true;
            out.push_back({"background", {}});
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // Maximising a window that was not minimised is only a size change for the host, so it
            // stops here.
            if (!m_Minimised)
                break;
            m_Minimised = false;
            out.push_back({"foreground", {}});
            Activate(out);
            break;
        case SDL_WINDOWEVENT_CLOSE: m_Close = true; break;
        default: break;
        }
        break;
    default: break;
    }
}
