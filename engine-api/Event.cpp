/*
 * Builds, compares, hashes and prints GUI events, and installs the shared master event. The type
 * returned by get_type decides which data counts: the key code for types 4 and 5, the mouse
 * position for 0 to 3, the command name for 13 and 14 when printing. KeyboardEvent turns a short
 * text into a key-down event by peeling off modifier signs and then trying the name table, a
 * single character and the KeyCode enum, in that order. The events hold their data on the engine
 * side, so these functions work through the accessors and not through fields.
 */
#include "engine-api/Event.h"

#include <cstring>
#include <string>

#include "engine-api/Debug.h"
#include "engine-api/Input.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// Two kinds of value share this enum: the entries up to kLayout are event types compared with
// get_type, while kFunctionKey and kIgnoredWhenCompared are bits inside the modifiers.
enum
{
    kMouseDown = 0,
    kMouseDrag = 3,
    kKeyDown = 4,
    kKeyUp = 5,
    kRepaint = 7,
    kLayout = 8,
    kFunctionKey = 64,
    kIgnoredWhenCompared = 32,
};

// The key-name table: 49 names, each an index whose character, key code and
// function-key bit the table below gives (-1: unchanged).
struct KeyName
{
    const char* name;
    // Wider than a char16_t, so that -1 can stand apart from every real character.
    int32_t character;
    int32_t keyCode;
    int32_t functionKey; // 1 set, 0 cleared, -1 unchanged
};
// The size is written out, so it has to change with the rows: a size larger than the list would
// leave entries with a null name, which strlen in FindKeyName cannot take. Names must be
// lower-case ASCII because the text searched for has already been lowered. Several names may share
// a key, as "pgup" and "page up" both give 280.
constexpr KeyName kKeyNames[49] = {
    {"[0]", '0', 256, -1},     {"[1]", '1', 257, -1},      {"[2]", '2', 258, -1},       {"[3]", '3', 259, -1},
    {"[4]", '4', 260, -1},     {"[5]", '5', 261, -1},      {"[6]", '6', 262, -1},       {"[7]", '7', 263, -1},
    {"[8]", '8', 264, -1},     {"[9]", '9', 265, -1},      {"[.]", '.', 266, -1},       {"[/]", '/', 267, -1},
    {"[-]", '-', 269, -1},     {"[+]", '+', 270, -1},      {"[=]", '=', 272, -1},       {"[equals]", '=', 272, -1},
    {"[enter]", 10, 271, -1},  {"up", -1, 273, 1},         {"down", -1, 274, 1},        {"left", -1, 276, 1},
    {"right", -1, 275, 1},     {"insert", -1, 277, 1},     {"home", -1, 278, 1},        {"end", -1, 279, 1},
    {"pgdown", -1, 281, 1},    {"page up", -1, 280, 1},    {"pgup", -1, 280, 1},        {"page down", -1, 281, 1},
    {"backspace", -1, 8, 1},   {"delete", -1, 127, 1},     {"tab", -1, 9, -1},          {"f1", -1, 282, 1},
    {"f2", -1, 283, 1},        {"f3", -1, 284, 1},         {"f4", -1, 285, 1},          {"f5", -1, 286, 1},
    {"f6", -1, 287, 1},        {"f7", -1, 288, 1},         {"f8", -1, 289, 1},          {"f9", -1, 290, 1},
    {"f10", -1, 291, 1},       {"f11", -1, 292, 1},        {"f12", -1, 293, 1},         {"f13", -1, 294, 1},
    {"f14", -1, 295, 1},       {"f15", -1, 296, 1},        {"escape", -1, 27, -1},      {"return", 10, 13, 0},
    {"space", 32, 32, 0},
};

// Expects text already passed through ToLower. An empty text matches nothing, since no name in the
// table is empty, and the result points into the static table, so nobody has to free it.
const KeyName* FindKeyName(const std::u16string& lower)
{
    for (const KeyName& k : kKeyNames)
    {
        const size_t n = std::strlen(k.name);
        // Lengths are compared first, which keeps lower[i] in range below and stops "f1" from
        // matching "f10".
        if (n != lower.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = char16_t(k.name[i]) == lower[i];
        if (same)
            return &k;
    }
    return nullptr;
}

// Touches only A to Z, whatever the locale: 'Q' (81) becomes 'q' (113), while digits, brackets and
// accented letters pass unchanged.
char16_t ToLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

std::string NumberText(int64_t v)
{
    return std::to_string(v);
}

std::string FloatText(float v)
{
    char buffer[32];
    // One digit after the point, so 12.34 prints as "12.3".
    std::snprintf(buffer, sizeof buffer, "%.1f", double(v));
    return buffer;
}

// Gives the enum name of the key, or the plain number when EnumName returns null for a value.
std::string KeyCodeText(int32_t keyCode)
{
    script::String* name = script::EnumName(static_cast<KeyCode>(keyCode));
    return name != nullptr ? Utf8(std::u16string(name->Chars(), size_t(name->Length()))) : NumberText(keyCode);
}
} // namespace

bool Event::get_isKey()
{
    const int32_t t = get_type();
    return t == kKeyDown || t == kKeyUp;
}

bool Event::get_isMouse()
{
    // The unsigned comparison checks both ends at once: 0 to 3 pass, and a negative type such as
    // -1 turns into 4294967295 and fails.
    return uint32_t(get_type()) <= uint32_t(kMouseDrag);
}

void Event::Use()
{
    const int32_t t = get_type();
    if (t == kRepaint || t == kLayout)
        Debug::LogWarning(script::StringNew(
            (std::string("Event.Use() should not be called for events of type ") + (t == kRepaint ? "Repaint" : "Layout"))
                .c_str()));
    s_Internal_Use(this);
}

// Creates the master event on the first call and reuses it afterwards, so scripts holding it see
// the same object on each pass.
void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    if (s_MasterEvent == nullptr)
    {
        Event* master = script::New<Event>();
        master->ConstructForDisplay(displayIndex);
        // Stored only after construction, so a construction that throws leaves the field null and
        // the next call tries again.
        s_MasterEvent = master;
    }
    // Needed on every call, because the index given at construction covers only the call that
    // created the event.
    s_MasterEvent->set_displayIndex(displayIndex);
    s_Current = s_MasterEvent;
    // Points the engine at the same native record that s_Current now wraps, keeping both sides on
    // one event.
    s_Internal_SetNativeEvent(s_MasterEvent->m_Ptr);
}

// Turns "%f5" into modifiers 8, then finds "f5" in the table: key code 286 and the function bit,
// giving modifiers 72. A null or empty description returns a key-down event with no key set.
Event* Event::KeyboardEvent(script::String* description)
{
    Event* e = script::New<Event>();
    e->Construct();
    e->set_type(kKeyDown);
    if (description == nullptr || description->Length() == 0)
        return e;
    std::u16string text(description->Chars(), size_t(description->Length()));
    size_t i = 0;
    int32_t modifiers = 0;
    // Takes signs until the first other character, in any order and with repeats harmless: "^#a"
    // gives 2 | 1 = 3 and leaves i at 2. A sign found later in the text stays part of the key
    // name.
    for (; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        const int32_t bit = c == u'#' ? 1 : c == u'^' ? 2 : c == u'&' ? 4 : c == u'%' ? 8 : 0;
        if (bit == 0)
            break;
        modifiers |= bit;
        e->set_modifiers(modifiers);
    }
    // When the text held only signs, i equals the size and substr returns an empty string, which
    // then falls through to the enum parse.
    std::u16string rest = text.substr(i);
    for (char16_t& c : rest)
        c = ToLower(c);
    if (const KeyName* key = FindKeyName(rest))
    {
        if (key->character >= 0)
            e->set_character(char16_t(key->character));
        e->set_keyCode(key->keyCode);
        // Adds or clears only bit 64 and keeps the prefix modifiers: "#up" ends with 1 | 64 = 65.
        // Entries with -1, such as "tab", leave the modifiers as they are.
        if (key->functionKey == 1)
            e->set_modifiers(e->get_modifiers() | kFunctionKey);
        else if (key->functionKey == 0)
            e->set_modifiers(e->get_modifiers() & ~kFunctionKey);
        return e;
    }
    if (rest.size() == 1)
    {
        e->set_character(rest[0]);
        e->set_keyCode(int32_t(rest[0]));
        // A key pressed with a modifier carries no text: "a" gives character 97 and key code 97,
        // "#a" gives character 0 and key code 97.
        if (e->get_modifiers() != 0)
            e->set_character(u'\0');
        return e;
    }
    try
    {
        e->set_keyCode(int32_t(script::EnumParse<KeyCode>(script::StringNewUTF16(rest.data(), int32_t(rest.size())),
                                                           true)));
    }
    catch (const script::ManagedException& ex)
    {
        // Only an unknown name is turned into a log entry; other script exceptions continue to the
        // caller. The parse fails before set_keyCode runs, so the event returned below keeps its
        // modifiers but gets no key code.
        if (dynamic_cast<script::ArgumentException*>(ex.object) == nullptr)
            throw;
        Debug::LogError(script::StringNew(("Unable to find key name that matches '" + Utf8(rest) + "'").c_str()));
    }
    return e;
}

// Hashes the same data that Equals compares for the type: the low 16 bits of the key code or the
// mouse position, and 1 for other types. Key code 97 gives 97 * 37 = 3589 before the modifiers are
// merged in. The type is not mixed in, so the down and up events of one key can share a hash and
// Equals tells them apart.
int32_t Event::GetHashCode()
{
    int32_t h = 1;
    const int32_t t = get_type();
    if (t == kKeyDown || t == kKeyUp)
        h = int32_t(uint16_t(get_keyCode()));
    else if (uint32_t(t) <= uint32_t(kMouseDrag))
        h = get_mousePosition().GetHashCode();
    return (h * 37) | get_modifiers();
}

bool Event::Equals(script::Object* other)
{
    if (other == nullptr)
        return false;
    // Must stay ahead of the type checks: for types that are neither key nor mouse the function
    // ends in false, and without this line a repaint event would not equal itself.
    if (other == this)
        return true;
    Event* e = dynamic_cast<Event*>(other);
    if (e == nullptr)
        return false;
    const int32_t t = get_type();
    if (t != e->get_type())
        return false;
    // Bit 32 is masked out on both sides, so modifiers 33 and 1 compare as equal.
    if ((get_modifiers() & ~kIgnoredWhenCompared) != (e->get_modifiers() & ~kIgnoredWhenCompared))
        return false;
    if (t == kKeyDown || t == kKeyUp)
        return get_keyCode() == e->get_keyCode();
    if (uint32_t(t) <= uint32_t(kMouseDrag))
        return get_mousePosition() == e->get_mousePosition();
    // Two separate events of any other type, such as two layout events, are never equal.
    return false;
}

// Picks the layout by type. A key event without a character, such as KeyboardEvent("#a"), leaves
// the Character part out, and a mouse event reads like "Event: 0   Position: (10.0, 20.5)
// Modifiers: 0".
script::String* Event::ToString()
{
    const int32_t t = get_type();
    std::string text;
    if (t == kKeyDown || t == kKeyUp)
    {
        const char16_t c = get_character();
        if (c != 0)
            text = "Event:" + NumberText(t) + "   Character:" + NumberText(int32_t(c)) +
                   "   Modifiers:" + NumberText(get_modifiers()) + "   KeyCode:" + KeyCodeText(get_keyCode());
        else
            text = "Event:" + NumberText(t) + "   Modifiers:" + NumberText(get_modifiers()) +
                   "   KeyCode:" + KeyCodeText(get_keyCode());
    }
    else if (uint32_t(t) <= uint32_t(kMouseDrag))
    {
        const Vector2 p = get_mousePosition();
        text = "Event: " + NumberText(t) + "   Position: (" + FloatText(p.x) + ", " + FloatText(p.y) +
               ") Modifiers: " + NumberText(get_modifiers());
    }
    else if (t == 13 || t == 14)
    {
        script::String* name = get_commandName();
        // A null command name prints as an empty pair of quotes.
        text = "Event: " + NumberText(t) + "  \"" +
               (name != nullptr ? Utf8(std::u16string(name->Chars(), size_t(name->Length()))) : std::string()) + "\"";
    }
    else
        text = "Event: " + NumberText(t);
    return script::StringNew(text.c_str());
}

// Publishes the class under the names scripts use. The two static event fields and the handle are
// registered as private, so script code reaches the current event through get_current.
void RegisterEvent(script::ImageBuilder& image)
{
    image.Class<Event>("ZazavEngine", "Event")
        .Sealed()
        .Field("m_Ptr", &Event::m_Ptr, script::kFieldPrivate)
        .Static("s_Current", &Event::s_Current, script::kFieldPrivate)
        .Static("s_MasterEvent", &Event::s_MasterEvent, script::kFieldPrivate)
        .Constructor(&Event::Construct)
        .Method("Finalize", &Event::Finalize, script::kMethodFamily | script::kMethodVirtual)
        .Method(ZZ_MEMBER(Event, get_mousePosition))
        .Method(ZZ_MEMBER(Event, get_modifiers))
        .Method(ZZ_MEMBER(Event, set_modifiers))
        .Method(ZZ_MEMBER(Event, get_hasModifier1))
        .Method(ZZ_MEMBER(Event, get_hasModifier4))
        .Method(ZZ_MEMBER(Event, get_type))
        .Method(ZZ_MEMBER(Event, set_type))
        .Method(ZZ_MEMBER(Event, get_rawType))
        .Method(ZZ_MEMBER(Event, GetTypeForControl))
        .Method(ZZ_MEMBER(Event, get_character))
        .Method(ZZ_MEMBER(Event, set_character))
        .Method(ZZ_MEMBER(Event, get_keyCode))
        .Method(ZZ_MEMBER(Event, set_keyCode))
        .Method(ZZ_MEMBER(Event, get_clickCount))
        .Method(ZZ_MEMBER(Event, get_commandName))
        .Method(ZZ_MEMBER(Event, set_displayIndex))
        .Method(ZZ_MEMBER(Event, get_isKey))
        .Method(ZZ_MEMBER(Event, get_isMouse))
        .Method(ZZ_MEMBER(Event, Use))
        .Method("get_current", &Event::get_current)
        .Method("Internal_MakeMasterEventCurrent", &Event::Internal_MakeMasterEventCurrent)
        .Method("PopEvent", &Event::PopEvent)
        .Method("KeyboardEvent", &Event::KeyboardEvent)
        .Method("GetHashCode", &Event::GetHashCode, script::kMethodPublic | script::kMethodVirtual)
        .Method("Equals", &Event::Equals, script::kMethodPublic | script::kMethodVirtual)
        .Method("ToString", &Event::ToString, script::kMethodPublic | script::kMethodVirtual);
}
} // namespace ZazavEngine
