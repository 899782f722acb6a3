/*
 * Declares two script-visible classes whose native entry points are listed in X-macros, along with
 * the functions that register them. Each list pairs a C++ slot name with a script-side signature
 * and a C++ function type, and ZZ_INTERNAL_CALLS expands it inside its class. The Display methods
 * then call through those slots with the object's handle, while Cursor forwards its one getter
 * inline.
 */
#pragma once

// ZazavEngine.Display: one display by its native handle, with the static
// list the engine's display manager rebuilds (the first display is the main
// one) and the displays-updated notification. ZazavEngine.Cursor: the
// cursor lock state.

#include "engine-api/InternalCallSlots.h"
#include "engine-api/Vector3.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
// A forward declaration is enough because the registrars take the builder by reference. Code that
// calls its members, as Display.cpp does, includes ScriptRegistration.h for the full type.
class ImageBuilder;
}

namespace ZazavEngine
{
// Each row describes one function twice, and the two forms must agree by hand because the compiler
// does not compare the string with the type. System.IntPtr pairs with void*, System.Int32 with
// int32_t, and the by-reference System.Int32& with int32_t*. A mismatch would make the slot call a
// function with the wrong arguments.
#define ZZ_DISPLAY_INTERNAL_CALLS(ICALL)                                                                               \
    ICALL(s_GetSystemExtImpl, "ZazavEngine.Display::GetSystemExtImpl(System.IntPtr,System.Int32&,System.Int32&)",      \
          void(void*, int32_t*, int32_t*))                                                                             \
    ICALL(s_GetRenderingExtImpl,                                                                                       \
          "ZazavEngine.Display::GetRenderingExtImpl(System.IntPtr,System.Int32&,System.Int32&)",                       \
          void(void*, int32_t*, int32_t*))                                                                             \
    ICALL(s_RelativeMouseAtImpl,                                                                                       \
          "ZazavEngine.Display::RelativeMouseAtImpl(System.Int32,System.Int32,System.Int32&,System.Int32&)",           \
          int32_t(int32_t, int32_t, int32_t*, int32_t*))

// A thin wrapper: the handle is the only per-object state, and no method here releases it, so
// destroying or dropping a Display does not by itself close the native display.
class Display : public script::Object
{
public:
    // Brings the slots from the list above into the class, which is why the methods can use names
    // such as s_GetRenderingExtImpl unqualified. A new native call needs a new row in the list and
    // no separate declaration.
    ZZ_INTERNAL_CALLS(ZZ_DISPLAY_INTERNAL_CALLS)

    void* nativeDisplay = nullptr; // the first field

    // Leaves the object with a null handle, the same value the entry made by StaticConstruct
    // carries.
    void Construct() { nativeDisplay = nullptr; }
    // Stores the pointer as given, with no check for null or for a handle another Display already
    // wraps.
    void ConstructWithHandle(void* handle) { nativeDisplay = handle; }

    // The four size getters are instance methods because they need the handle. Nothing is cached,
    // so two reads of the same property can differ if the display changes in between.
    int32_t get_renderingWidth();
    int32_t get_renderingHeight();
    int32_t get_systemWidth();
    int32_t get_systemHeight();
    // Static because the native call takes coordinates and no handle, so it can be used without a
    // Display object.
    static Vector3 RelativeMouseAt(Vector3 inputMouseCoordinates);

    // Called by the engine.
    static void RecreateDisplayList(script::ArrayOf<void*> nativeDisplays);
    // Raises whatever exception the delegate reports, so a caller must be prepared for script code
    // to fail here.
    static void FireDisplaysUpdated();

    static void StaticConstruct();
    // Held as the untyped array base, although the code stores arrays of Display* in it.
    // RecreateDisplayList replaces the whole array instead of editing it, so a reader that kept
    // the old one goes on seeing the old contents.
    static script::Array* displays;
    // The same object as entry 0 of displays after StaticConstruct or after a rebuild with at
    // least one handle. Write the two together to keep that true.
    static Display* s_MainDisplay;
    // Null means there are no subscribers, and FireDisplaysUpdated tests for that before invoking.
    static script::Delegate* onDisplaysUpdated;
};

// A one-row list in the same form as the Display one; the empty parentheses in the signature match
// the parameterless int32_t() type.
#define ZZ_CURSOR_INTERNAL_CALLS(ICALL) ICALL(s_get_lockState, "ZazavEngine.Cursor::get_lockState()", int32_t())

// Has no fields, and its only method is static, so it works without an instance.
class Cursor : public script::Object
{
public:
    // Expanding the list here declares the slot that get_lockState forwards to. The getter returns
    // the native integer unchanged, with no mapping to an enum type.
    ZZ_INTERNAL_CALLS(ZZ_CURSOR_INTERNAL_CALLS)
    static int32_t get_lockState() { return s_get_lockState(); }
};

// These match the registrar shape the class list in EngineApi.cpp expects: one ImageBuilder
// reference and a result that is not used. Each is called from its own row there.
void RegisterDisplay(script::ImageBuilder& image);
void RegisterCursor(script::ImageBuilder& image);
} // namespace ZazavEngine
