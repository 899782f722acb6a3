/*
 * Builds a fixed table of key names and inverts it into a map, so codes and names convert both
 * ways. Code-to-name reads need only the table, which is built on first use; name-to-code lookups
 * answer 0 until CreateKeyNameMap has run. Joystick button codes take the same path: the button's
 * name is formatted, then looked up. Separately, the registry numbers game pads by adding a pad's
 * position in its own list to the size of a cached system list.
 */
#include "Runtime/Input/KeyCodes.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "Runtime/Input/InputPlatform.h"
#include "platform/clock/Clock.h"

namespace
{
struct KeyNameTable
{
    // A code that no step of the constructor fills keeps an empty name.
    std::string names[kKeyCodeCount];

    KeyNameTable()
    {
        const char* specials[][2] = {{"\x08", "backspace"}, {"\x09", "tab"},    {"\x0c", "clear"}, {"\x0d", "return"},
                                     {"\x13", "pause"},     {"\x1b", "escape"}, {" ", "space"}};
        for (auto& s : specials)
            names[int(s[0][0])] = s[1];
        // These ASCII characters name themselves, except 37, the percent sign, which stays
        // unnamed.
        for (int c = 33; c <= 64; c++)
            if (c != 37)
                names[c] = std::string(1, char(c));
        // Starts after the capital letters: 65 to 90 get no name, so looking up "A" gives 0 while
        // "a" gives 97.
        for (int c = 91; c <= 122; c++)
            names[c] = std::string(1, char(c));
        names[127] = "delete";
        char buffer[100];
        for (int c = 160; c <= 255; c++)
        {
            std::snprintf(buffer, sizeof(buffer), "world %d", c - 160);
            names[c] = buffer;
        }
        for (int c = 256; c <= 265; c++)
        {
            std::snprintf(buffer, sizeof(buffer), "[%d]", c - 256);
            names[c] = buffer;
        }
        const char* pad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};
        for (int i = 0; i < 7; i++)
            names[266 + i] = pad[i];
        const char* navigation[] = {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"};
        for (int i = 0; i < 9; i++)
            names[273 + i] = navigation[i];
        for (int c = 282; c <= 296; c++)
        {
            std::snprintf(buffer, sizeof(buffer), "f%d", c - 281);
            names[c] = buffer;
        }
        const char* modifiers[] = {"numlock",   "caps lock", "scroll lock", "right shift",  "left shift", "right ctrl",
                                   "left ctrl", "right alt", "left alt",    "right cmd",    "left cmd",   "left super",
                                   "right super", "alt gr",  "compose",     "help",         "print screen", "sys req",
                                   "break",     "menu",      "power",       "euro",         "undo"};
        for (int i = 0; i < 23; i++)
            names[300 + i] = modifiers[i];
        for (int c = 323; c <= 329; c++)
        {
            std::snprintf(buffer, sizeof(buffer), "mouse %d", c - 323);
            names[c] = buffer;
        }
        for (int b = 0; b < kJoystickButtonCount; b++)
        {
            std::snprintf(buffer, sizeof(buffer), "joystick button %d", b);
            names[kKeyJoystickButton0 + b] = buffer;
        }
        // The blocks follow each other by joystick: joystick 2 button 3 is 350 + 20 * 1 + 3 = 373,
        // and the last, joystick 11 button 19, is 569.
        for (int j = 1; j <= kJoystickCount; j++)
            for (int b = 0; b < kJoystickButtonCount; b++)
            {
                std::snprintf(buffer, sizeof(buffer), "joystick %d button %d", j, b);
                names[kKeyJoystick1Button0 + kJoystickButtonCount * (j - 1) + b] = buffer;
            }
    }
};

const KeyNameTable& GetKeyNameTable()
{
    // The table is never freed, so the pointers KeyNameFromCodeCStr returns stay valid until the
    // process ends, even after DestroyKeyNameMap.
    static const KeyNameTable* table = new KeyNameTable();
    return *table;
}

struct KeyNameMap
{
    std::map<std::string, int> codes;
    bool built = false;
};

KeyNameMap* g_KeyNameMap = nullptr;
JoystickNameRegistry* g_JoystickRegistry = nullptr;
} // namespace

void CreateKeyNameMap()
{
    if (g_KeyNameMap == nullptr)
        g_KeyNameMap = new KeyNameMap();
    BuildKeyNameMap();
}

void DestroyKeyNameMap()
{
    delete g_KeyNameMap;
    g_KeyNameMap = nullptr;
}

void BuildKeyNameMap()
{
    // The once-only flag belongs to the map, so a map created again after a
    // shutdown in the same process is filled again instead of staying empty.
    if (g_KeyNameMap == nullptr || g_KeyNameMap->built)
        return;
    g_KeyNameMap->built = true;
    g_KeyNameMap->codes.clear();
    const KeyNameTable& table = GetKeyNameTable();
    // All unnamed codes write to the same empty key and the last one wins. The empty-name check in
    // KeyCodeFromName keeps that entry from being returned.
    for (int code = 0; code < kKeyCodeCount; code++)
        g_KeyNameMap->codes[table.names[code]] = code;
}

int KeyCodeFromName(const std::string& name)
{
    if (name.empty() || g_KeyNameMap == nullptr)
        return 0;
    auto it = g_KeyNameMap->codes.find(name);
    // Code 0 has no name in the table, so a result of 0 can't be confused with a named key.
    return it != g_KeyNameMap->codes.end() ? it->second : 0;
}

const char* KeyNameFromCodeCStr(int code)
{
    // The unsigned cast turns a negative code into a huge value, so one comparison rejects both
    // ends of the range.
    if (unsigned(code) >= unsigned(kKeyCodeCount))
        return "";
    return GetKeyNameTable().names[code].c_str();
}

std::string KeyNameFromCode(int code)
{
    return KeyNameFromCodeCStr(code);
}

std::string JoystickButtonName(int joystick, int button)
{
    char buffer[100];
    // Joystick 0 selects the names without a joystick number, which belong to codes 330 to 349.
    if (joystick != 0)
        std::snprintf(buffer, sizeof(buffer), "joystick %d button %d", joystick, button);
    else
        std::snprintf(buffer, sizeof(buffer), "joystick button %d", button);
    return buffer;
}

int JoystickButtonKeyCode(int joystick, int button)
{
    // A joystick or button outside the table, such as button 20, formats to an unknown name and
    // gives 0.
    return KeyCodeFromName(JoystickButtonName(joystick, button));
}

JoystickNameRegistry::JoystickNameRegistry(Clock* clock) : m_Clock(clock) {}

double JoystickNameRegistry::Now() const
{
    return m_Clock != nullptr ? m_Clock->Now() : GetTimeSinceStartup();
}

int JoystickNameRegistry::IndexOf(const char* name) const
{
    for (size_t i = 0; i < m_Registered.size(); i++)
        if (m_Registered[i].name == name)
            return int(i);
    return -1;
}

void JoystickNameRegistry::RefreshIfDue()
{
    double now = Now();
    // The list is read again only when more than a second has passed. With the initial -2, a first
    // call at time 0 sees a gap of 2 and refreshes at once.
    if (now - m_LastRefresh <= 1.0)
        return;
    m_SystemJoysticks.clear();
    const InputPlatform& platform = GetInputPlatform();
    int count = platform.GetJoystickCount();
    for (int i = 0; i < count; i++)
    {
        char buffer[128];
        std::memset(buffer, 0, sizeof(buffer));
        platform.GetJoystickName(i, buffer, sizeof(buffer));
        // Ends the text even if the platform filled the whole buffer, since push_back reads up to
        // the terminator.
        buffer[sizeof(buffer) - 1] = '\0';
        m_SystemJoysticks.push_back(buffer);
    }
    m_LastRefresh = now;
}

int JoystickNameRegistry::Find(const char* name)
{
    if (name == nullptr)
        return -1;
    int index = IndexOf(name);
    if (index < 0)
        return -1;
    // The refresh must come before the size is read, or the index would rest on an outdated list.
    // With 2 system joysticks, registered position 1 gives 3.
    RefreshIfDue();
    return int(m_SystemJoysticks.size()) + index;
}

int JoystickNameRegistry::FindOrAdd(const char* name)
{
    if (name == nullptr)
        return -1;
    int index = IndexOf(name);
    if (index < 0)
    {
        // A new pad starts as connected. Entries are never removed, since SetConnected only
        // changes the flag, so a pad's position in this list is permanent.
        m_Registered.push_back({name, true});
        index = int(m_Registered.size()) - 1;
    }
    RefreshIfDue();
    return int(m_SystemJoysticks.size()) + index;
}

void JoystickNameRegistry::SetConnected(const char* name, bool connected)
{
    if (name == nullptr)
        return;
    for (Entry& entry : m_Registered)
        if (entry.name == name)
            entry.connected = connected;
}

JoystickNameRegistry& GetJoystickNameRegistry()
{
    if (g_JoystickRegistry == nullptr)
        g_JoystickRegistry = new JoystickNameRegistry();
    return *g_JoystickRegistry;
}
