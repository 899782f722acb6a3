#pragma once

// Key codes 0-569 name keys, mouse buttons (323-329) and joystick buttons
// (330-569); each has a fixed text name used in data files. Also the
// registry that gives game pads appearing at run time a joystick number.
// Main thread only.

#include <string>
#include <vector>

class Clock;

enum
{
    kKeyCodeCount = 570,
    kKeyMouse0 = 323,
    kKeyJoystickButton0 = 330,
    kKeyJoystick1Button0 = 350,
    kJoystickCount = 11,
    kJoystickButtonCount = 20,
};

// The key-name map lives from engine initialisation (the input manager's
// class initialisation) to shutdown. Create builds it at once.
void CreateKeyNameMap();
void DestroyKeyNameMap();
// Fills the map the first time it is called for a map; later calls leave it.
void BuildKeyNameMap();

// 0 for the empty name, an unknown name, or when no map exists. Exact match.
int KeyCodeFromName(const std::string& name);
// The empty string outside 0-569.
std::string KeyNameFromCode(int code);
const char* KeyNameFromCodeCStr(int code);

std::string JoystickButtonName(int joystick, int button);
int JoystickButtonKeyCode(int joystick, int button);

// Game pads by name. Indices count the system joysticks first, then the
// registered ones, so they can shift when the system list changes.
class JoystickNameRegistry
{
public:
    // A null clock reads the platform time.
    explicit JoystickNameRegistry(Clock* clock = nullptr);

    int Find(const char* name);
    int FindOrAdd(const char* name);
    void SetConnected(const char* name, bool connected);

    struct Entry
    {
        std::string name;
        bool connected;
    };
    const std::vector<std::string>& GetSystemJoysticks() const { return m_SystemJoysticks; }
    const std::vector<Entry>& GetRegisteredJoysticks() const { return m_Registered; }

private:
    int IndexOf(const char* name) const;
    void RefreshIfDue();
    double Now() const;

    double m_LastRefresh = -2.0;
    std::vector<std::string> m_SystemJoysticks;
    std::vector<Entry> m_Registered;
    Clock* m_Clock;
};

// The process-wide registry (created on first use).
JoystickNameRegistry& GetJoystickNameRegistry();
