#pragma once

// The engine-wide first-in, first-out queue of input events, and the mouse
// emulation that turns the shell's touches into mouse buttons, a mouse
// position and mouse events for display 0. Main thread only.

#include <cstdint>
#include <deque>

struct EventRecord
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kIgnore = 11, // a fresh record
        kUsed = 12,
    };

    EventRecord() : EventRecord(0) {}
    explicit EventRecord(int displayIndex) : displayIndex(displayIndex) {}
    EventRecord(const EventRecord& other);
    EventRecord& operator=(const EventRecord& other);
    ~EventRecord();

    // Owned copy of the text (null for none).
    void SetCommandName(const char* name);
    const char* GetCommandName() const { return commandName; }

    int32_t type = kIgnore;
    int32_t reserved0 = 0;
    float mousePositionX = 0.0f; // y measured from the top
    float mousePositionY = 0.0f;
    float deltaX = 0.0f;
    float deltaY = 0.0f;
    int32_t button = 0;
    int32_t reserved1 = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keyCode = 0;
    int32_t displayIndex = 0;
    uint8_t flag = 0;

private:
    char* commandName = nullptr;
};

class GUIEventManager
{
public:
    void QueueEvent(const EventRecord& event) { m_Events.push_back(event); }
    // Copies and removes the front event; false (record untouched) when empty.
    bool PopEvent(EventRecord& out);
    int GetEventCount() const { return int(m_Events.size()); }
    // The caller keeps the index below the count.
    EventRecord& GetEvent(int index) { return m_Events[index]; }
    void RemoveEvent(int index);
    // The newest queued event of the display, or null.
    EventRecord* FindLastEventForDisplay(int displayIndex);
    void Clear() { m_Events.clear(); }

private:
    std::deque<EventRecord> m_Events;
};

// The process-wide queue; created by CreateGUIEventManager at start-up and
// destroyed with its events by DestroyGUIEventManager at shutdown (first use
// creates it too).
GUIEventManager& GetGUIEventManager();
void CreateGUIEventManager();
void DestroyGUIEventManager();

// Mouse emulation. The shell's touch layer calls UpdateMouseFromTouches once
// per frame with display 0 after it has updated its touch records.
void UpdateMouseFromTouches(int displayIndex);
void QueueMouseEvents(int displayIndex, const bool pressed[3]);
void QueueMouseButtonEvent(int displayIndex, int button, bool pressed);
void FillMouseEventFromInput(int displayIndex, EventRecord& event);
// Forgets the emulation's memory of earlier frames (tests, or a new session).
void ResetMouseEmulationState();
