/*
 * Wraps a native event record in a script object whose accessors pass the object itself to
 * internal calls. One macro table names those calls and their signatures, and the class expands it
 * into the s_ slots that the accessors use. An object made with script::New still needs Construct
 * or ConstructForDisplay before its accessors are used, and Finalize hands the record back through
 * s_Cleanup. Two static pointers are shared by the whole process: s_MasterEvent keeps the reused
 * event and s_Current is what get_current returns.
 */
#pragma once

// ZazavEngine.Event: the managed face of one immediate-mode GUI event. Each
// event owns a native event record through its bindings; the process-wide
// master event is the one the engine fills before each GUI pass and that
// scripts read as the current event. Every read of the type here goes
// through get_type (the type as the GUI filters it).

#include <cstdint>

#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Vector2.h"

namespace script
{
// Forward declarations are enough here, since this header only uses these types through pointers
// and references.
class ImageBuilder;
class String;
} // namespace script

namespace ZazavEngine
{
class Event;
// Each row gives the slot, the script-side signature and the native function type, and the last
// two have to agree argument by argument. Instance calls take the Event first, enums travel as
// int32_t, System.Char as uint16_t, and truth values come back as int32_t. A mismatch would not be
// caught by the compiler, because the signature is only a string.
#define ZZ_EVENT_INTERNAL_CALLS(ICALL)                                                                                 \
    ICALL(s_Init, "ZazavEngine.Event::Init(System.Int32)", void(Event*, int32_t))                                      \
    ICALL(s_Cleanup, "ZazavEngine.Event::Cleanup()", void(Event*))                                                     \
    ICALL(s_Internal_GetMousePosition, "ZazavEngine.Event::Internal_GetMousePosition(ZazavEngine.Vector2&)",          \
          void(Event*, Vector2*))                                                                                      \
    ICALL(s_get_modifiers, "ZazavEngine.Event::get_modifiers()", int32_t(Event*))                                      \
    ICALL(s_set_modifiers, "ZazavEngine.Event::set_modifiers(ZazavEngine.EventModifiers)", void(Event*, int32_t))      \
    ICALL(s_get_type, "ZazavEngine.Event::get_type()", int32_t(Event*))                                                \
    ICALL(s_set_type, "ZazavEngine.Event::set_type(ZazavEngine.EventType)", void(Event*, int32_t))                     \
    ICALL(s_get_rawType, "ZazavEngine.Event::get_rawType()", int32_t(Event*))                                          \
    ICALL(s_GetTypeForControl, "ZazavEngine.Event::GetTypeForControl(System.Int32)", int32_t(Event*, int32_t))         \
    ICALL(s_get_character, "ZazavEngine.Event::get_character()", uint16_t(Event*))                                     \
    ICALL(s_set_character, "ZazavEngine.Event::set_character(System.Char)", void(Event*, uint16_t))                    \
    ICALL(s_get_keyCode, "ZazavEngine.Event::get_keyCode()", int32_t(Event*))                                          \
    ICALL(s_set_keyCode, "ZazavEngine.Event::set_keyCode(ZazavEngine.KeyCode)", void(Event*, int32_t))                 \
    ICALL(s_get_clickCount, "ZazavEngine.Event::get_clickCount()", int32_t(Event*))                                    \
    ICALL(s_get_commandName, "ZazavEngine.Event::get_commandName()", script::String*(Event*))                          \
    ICALL(s_set_displayIndex, "ZazavEngine.Event::set_displayIndex(System.Int32)", void(Event*, int32_t))              \
    ICALL(s_Internal_SetNativeEvent, "ZazavEngine.Event::Internal_SetNativeEvent(System.IntPtr)", void(void*))         \
    ICALL(s_Internal_Use, "ZazavEngine.Event::Internal_Use()", void(Event*))                                           \
    ICALL(s_PopEvent, "ZazavEngine.Event::PopEvent(ZazavEngine.Event)", int32_t(Event*))

// The native pointer m_Ptr comes from the base; this class adds no instance fields, so all event
// data lives in the native record.
class Event : public HandleObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_EVENT_INTERNAL_CALLS)
    ~Event() override { engine_api::FinalizeFromCollector(*this); }

    // Ordinary events belong to display 0; only the master event is built through
    // ConstructForDisplay.
    void Construct() { s_Init(this, 0); }
    void ConstructForDisplay(int32_t displayIndex) { s_Init(this, displayIndex); }
    // Cleanup, then the base finaliser even when Cleanup raised.
    void Finalize()
    {
        engine_api::RunHandleFinalizer([&] { s_Cleanup(this); }, [] {});
    }

    Vector2 get_mousePosition()
    {
        // The engine writes through a pointer to this local, and the result is then returned by
        // value, so no pointer outlives the call.
        Vector2 p{0.0f, 0.0f};
        s_Internal_GetMousePosition(this, &p);
        return p;
    }
    int32_t get_modifiers() { return s_get_modifiers(this); }
    void set_modifiers(int32_t modifiers) { s_set_modifiers(this, modifiers); }
    // Tests the bit KeyboardEvent sets for "#". Modifiers 5 (4 | 1) make both this and
    // get_hasModifier4 true; modifiers 2 make both false.
    bool get_hasModifier1() { return (get_modifiers() & 1) != 0; }
    // Tests the bit KeyboardEvent sets for "&"; other bits do not affect the answer.
    bool get_hasModifier4() { return (get_modifiers() & 4) != 0; }
    int32_t get_type() { return s_get_type(this); }
    void set_type(int32_t type) { s_set_type(this, type); }
    int32_t get_rawType() { return s_get_rawType(this); }
    int32_t GetTypeForControl(int32_t controlID) { return s_GetTypeForControl(this, controlID); }
    // The slot uses uint16_t and C++ code uses char16_t; both are 16 bits wide, so the casts here
    // and in set_character lose nothing.
    char16_t get_character() { return char16_t(s_get_character(this)); }
    void set_character(char16_t c) { s_set_character(this, uint16_t(c)); }
    int32_t get_keyCode() { return s_get_keyCode(this); }
    void set_keyCode(int32_t keyCode) { s_set_keyCode(this, keyCode); }
    int32_t get_clickCount() { return s_get_clickCount(this); }
    // Callers should be ready for null, as ToString is.
    script::String* get_commandName() { return s_get_commandName(this); }
    void set_displayIndex(int32_t displayIndex) { s_set_displayIndex(this, displayIndex); }
    bool get_isKey();
    bool get_isMouse();
    // Warns for repaint and layout events, and uses the event in any case.
    void Use();

    // Returns null until Internal_MakeMasterEventCurrent has set the field. The object is the
    // shared master event, so its contents change as the engine moves on; copy out values that
    // must last.
    static Event* get_current() { return s_Current; }
    static void Internal_MakeMasterEventCurrent(int32_t displayIndex);
    // The caller supplies the event to receive the data, and the engine's integer answer becomes a
    // bool, any non-zero value counting as true.
    static bool PopEvent(Event* target) { return s_PopEvent(target) != 0; }
    // "#" Shift, "^" Control, "&" Alt, "%" Command, then a key name or one
    // character.
    static Event* KeyboardEvent(script::String* description);

    // Whatever data is hashed for a type must also be compared by Equals for it, so a change to
    // one calls for a look at the other.
    int32_t GetHashCode() override;
    bool Equals(script::Object* other) override;
    script::String* ToString() override;

    static inline Event* s_Current = nullptr;
    // Null until the first master event is made, then kept for reuse. Neither static is guarded by
    // a lock.
    static inline Event* s_MasterEvent = nullptr;
};

void RegisterEvent(script::ImageBuilder& image);
} // namespace ZazavEngine
