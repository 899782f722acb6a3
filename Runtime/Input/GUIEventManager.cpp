/*
 * Holds the queue of input events and feeds it from touches. UpdateMouseFromTouches first writes
 * button states, mean position and delta into the InputManager, then QueueMouseEvents and
 * QueueMouseButtonEvent read them back through FillMouseEventFromInput and append events, so the
 * state has to be written before anything is queued. g_Emulation carries the previous frame's
 * touches and buttons, from which presses, releases and drags are worked out. Each queued record
 * owns its own copy of the command text.
 */
#include "Runtime/Input/GUIEventManager.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputPlatform.h"

namespace
{
GUIEventManager* g_GUIEventManager = nullptr;

// Emulation state carried from frame to frame.
struct MouseEmulation
{
    // Lets the touch update release a button only if a touch held it in the frame before.
    int previousActiveTouches = 0;
    float lastMeanX = 0.0f;
    float lastMeanY = 0.0f;
    // Two entries, because only buttons 0 and 1 queue events; a third touch just sets its key
    // state.
    bool previousPressed[2] = {false, false};
};
MouseEmulation g_Emulation;

// The copy comes from malloc, so it must be released with free, as EventRecord does.
char* DuplicateText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    std::memcpy(copy, text, size);
    return copy;
}
} // namespace

// Assignment frees the old commandName, which is fine here because its member initializer has
// already made it null.
EventRecord::EventRecord(const EventRecord& other)
{
    *this = other;
}

EventRecord& EventRecord::operator=(const EventRecord& other)
{
    if (this == &other)
        return *this;
    char* name = DuplicateText(other.commandName);
    std::free(commandName);
    // A field added to EventRecord must be added to this list too; the copy constructor relies on
    // it.
    type = other.type;
    reserved0 = other.reserved0;
    mousePositionX = other.mousePositionX;
    mousePositionY = other.mousePositionY;
    deltaX = other.deltaX;
    deltaY = other.deltaY;
    button = other.button;
    reserved1 = other.reserved1;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    flag = other.flag;
    commandName = name;
    return *this;
}

EventRecord::~EventRecord()
{
    std::free(commandName);
}

void EventRecord::SetCommandName(const char* name)
{
    // Copied before the old text is freed, so passing the record's own GetCommandName() works.
    char* copy = DuplicateText(name);
    std::free(commandName);
    commandName = copy;
}

bool GUIEventManager::PopEvent(EventRecord& out)
{
    if (m_Events.empty())
        return false;
    // The assignment duplicates the command text, so out stays valid once pop_front destroys the
    // queued record.
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

// Later events move down by one, so a forward loop must not advance its index after a removal.
void GUIEventManager::RemoveEvent(int index)
{
    m_Events.erase(m_Events.begin() + index);
}

// The pointer refers to the record inside the queue: edits change the queued event, and it dangles
// once that event is popped or removed.
EventRecord* GUIEventManager::FindLastEventForDisplay(int displayIndex)
{
    for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
        if (it->displayIndex == displayIndex)
            return &*it;
    return nullptr;
}

GUIEventManager& GetGUIEventManager()
{
    if (g_GUIEventManager == nullptr)
        CreateGUIEventManager();
    return *g_GUIEventManager;
}

void CreateGUIEventManager()
{
    if (g_GUIEventManager == nullptr)
        g_GUIEventManager = new GUIEventManager();
}

void DestroyGUIEventManager()
{
    delete g_GUIEventManager;
    // Nulling the pointer lets a later GetGUIEventManager build a new, empty queue.
    g_GUIEventManager = nullptr;
}

// Both buttons count as up afterwards, so a touch still held queues a new mouse down on the next
// update.
void ResetMouseEmulationState()
{
    g_Emulation = MouseEmulation();
}

void FillMouseEventFromInput(int displayIndex, EventRecord& event)
{
    // Starts from a fresh record, so callers must set type and button after this call, not before.
    event = EventRecord(displayIndex);
    InputManager& input = GetInputManager();
    const InputPlatform& platform = GetInputPlatform();
    event.mousePositionX = input.GetMousePosition().x;
    // Flips the bottom-up mouse y to top-down: with a height of 1000, y 300 becomes 700.
    event.mousePositionY = float(platform.GetScreenHeight()) - input.GetMousePosition().y;
    event.deltaX = input.GetMouseDelta().x;
    event.deltaY = input.GetMouseDelta().y;
    event.pressure = 1.0f;
    event.clickCount = 1;
    for (int i = 0; i < platform.GetActiveTouchCount(); i++)
    {
        TouchRecord touch;
        if (platform.GetTouch(i, touch) && touch.tapCount > event.clickCount)
            event.clickCount = touch.tapCount;
    }
}

void QueueMouseButtonEvent(int displayIndex, int button, bool pressed)
{
    GUIEventManager& queue = GetGUIEventManager();
    EventRecord event;
    FillMouseEventFromInput(displayIndex, event);
    event.button = button;
    event.type = pressed ? EventRecord::kMouseDown : EventRecord::kMouseUp;
    queue.QueueEvent(event);
    if (!pressed)
    {
        // A release far away from everything, so that no control stays hot.
        EventRecord away(displayIndex);
        // Queued second, so a reader taking events in order meets the release at the real position
        // first.
        away.type = EventRecord::kMouseUp;
        away.mousePositionX = FLT_MAX;
        away.mousePositionY = FLT_MAX;
        queue.QueueEvent(away);
    }
}

void QueueMouseEvents(int displayIndex, const bool pressed[3])
{
    const InputManager::MouseDelta& delta = GetInputManager().GetMouseDelta();
    // Squared length, scroll included, so the threshold below means a movement of about 0.001.
    float moved = delta.x * delta.x + delta.y * delta.y + delta.scrollX * delta.scrollX + delta.scrollY * delta.scrollY;
    if (moved > 1e-6f)
    {
        EventRecord event;
        FillMouseEventFromInput(displayIndex, event);
        event.type = EventRecord::kMouseMove;
        event.button = 0;
        // A drag needs the button down in this frame and the last, so the frame of a press still
        // queues a move ahead of its mouse down. The button loop below updates previousPressed and
        // must therefore stay after this.
        if (pressed[0] && g_Emulation.previousPressed[0])
            event.type = EventRecord::kMouseDrag;
        if (pressed[1] && g_Emulation.previousPressed[1])
        {
            event.type = EventRecord::kMouseDrag;
            event.button = 1;
        }
        GetGUIEventManager().QueueEvent(event);
    }
    for (int button = 0; button < 2; button++)
        if (pressed[button] != g_Emulation.previousPressed[button])
        {
            QueueMouseButtonEvent(displayIndex, button, pressed[button]);
            g_Emulation.previousPressed[button] = pressed[button];
        }
}

void UpdateMouseFromTouches(int displayIndex)
{
    // Touches that arrive before the managers are loaded have nowhere to go.
    if (GetInputManagerIfExists() == nullptr)
        return;
    InputManager& input = GetInputManager();
    const InputPlatform& platform = GetInputPlatform();

    bool pressed[3];
    // The first n buttons are down for n active touches: two touches hold buttons 0 and 1, and
    // lifting either finger releases button 1.
    for (int i = 0; i < 3; i++)
    {
        int active = platform.GetActiveTouchCount();
        pressed[i] = i < active;
        if (i < active)
            input.SetKeyState(kKeyMouse0 + i, true);
        else if (i < g_Emulation.previousActiveTouches)
            input.SetKeyState(kKeyMouse0 + i, false);
    }
    g_Emulation.previousActiveTouches = platform.GetActiveTouchCount();

    // The mean is taken over the records that enter the sum; records of type
    // 1 are left out of both.
    int count = platform.GetTouchCount();
    float sumX = 0.0f, sumY = 0.0f;
    int included = 0;
    for (int i = 0; i < count; i++)
    {
        TouchRecord touch;
        if (platform.GetTouch(i, touch) && touch.type != 1)
        {
            sumX += touch.x;
            sumY += touch.y;
            included++;
        }
    }
    // Without a counted touch the old position stays, so a release is queued where the touch last
    // was. Otherwise touches at (100, 200) and (300, 400) give (200, 300).
    if (included != 0)
    {
        float meanX = sumX / float(included);
        float meanY = sumY / float(included);
        input.SetMousePosition({meanX, meanY});
        input.SetMouseDelta({meanX - g_Emulation.lastMeanX, meanY - g_Emulation.lastMeanY, 0.0f, 0.0f});
        g_Emulation.lastMeanX = meanX;
        g_Emulation.lastMeanY = meanY;
    }

    QueueMouseEvents(displayIndex, pressed);
}
