// Native side of ZazavEngine.Event, GUI, GUIUtility, GUIClip,
// GUILayoutUtility and GUISettings: the managed event owns a native event
// record; the rest act on the current display's GUI state. Registering the
// table also installs the calls through which the GUI module reaches
// behaviours and the managed GUI (GUIUtility.BeginGUI and the others), whose
// methods are looked up on first use and again whenever managed classes are
// resolved.

#include <cstring>
#include <string>

#include "Runtime/IMGUI/GUIClipResources.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/GUIContentConversion.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/UTF16String.h"

namespace
{
constexpr const char* kAssembly = "ZazavEngine.dll";
constexpr const char* kNamespace = "ZazavEngine";

// ---- the managed GUI methods ----

struct GUIScriptingMethods
{
    // Any of these can be null: before the first build, after a release, or when a lookup gave
    // nothing. The functions that invoke one test it first and report its absence through their
    // return value or do nothing.
    ScriptingMethodPtr makeMasterEventCurrent = nullptr;
    ScriptingMethodPtr callWindowDelegate = nullptr;
    ScriptingClassPtr guiSkin = nullptr;
    ScriptingClassPtr guiStyle = nullptr;
    ScriptingMethodPtr getGUITargetAttrValue = nullptr;
    ScriptingMethodPtr endGUIFromException = nullptr;
    ScriptingMethodPtr beginGUI = nullptr;
    ScriptingMethodPtr endGUI = nullptr;
    ScriptingClassPtr rectOffset = nullptr;
    ScriptingClassPtr sliderState = nullptr;
    ScriptingMethodPtr setMouseMoved = nullptr;
};
// Read through Methods(), which fills it on demand. A pointer taken from it should not be kept
// past the call, since a release empties the record and a rebuild may bring other values.
GUIScriptingMethods g_Methods;
// Set even if some lookups gave null, so a method that doesn't exist is not searched for again on
// each GUI call.
bool g_MethodsBuilt = false;

// Assigns every field, so it can run again over an already filled record. As a registered callback
// it is called directly, without the checks in Methods().
void BuildGUIMethods()
{
    g_Methods.makeMasterEventCurrent =
        GetScriptingMethod(kAssembly, kNamespace, "Event", "Internal_MakeMasterEventCurrent");
    g_Methods.callWindowDelegate = GetScriptingMethod(kAssembly, kNamespace, "GUI", "CallWindowDelegate");
    g_Methods.guiSkin = GetScriptingClassByName(kAssembly, kNamespace, "GUISkin");
    g_Methods.guiStyle = GetScriptingClassByName(kAssembly, kNamespace, "GUIStyle");
    g_Methods.getGUITargetAttrValue =
        GetScriptingMethod(kAssembly, kNamespace, "GUITargetAttribute", "GetGUITargetAttrValue");
    g_Methods.endGUIFromException = GetScriptingMethod(kAssembly, kNamespace, "GUIUtility", "EndGUIFromException");
    g_Methods.beginGUI = GetScriptingMethod(kAssembly, kNamespace, "GUIUtility", "BeginGUI");
    g_Methods.endGUI = GetScriptingMethod(kAssembly, kNamespace, "GUIUtility", "EndGUI");
    g_Methods.rectOffset = GetScriptingClassByName(kAssembly, kNamespace, "RectOffset");
    g_Methods.sliderState = GetScriptingClassByName(kAssembly, kNamespace, "SliderState");
    g_Methods.setMouseMoved = GetScriptingMethod(kAssembly, kNamespace, "SendMouseEvents", "SetMouseMoved");
    g_MethodsBuilt = true;
}

// Clearing the flag along with the pointers makes the next Methods() call look everything up again
// instead of returning the emptied record.
void ReleaseGUIMethods()
{
    g_Methods = GUIScriptingMethods{};
    g_MethodsBuilt = false;
}

// Builds only once both the manager and a domain exist. Until then callers get null fields, and
// the flag stays false so that a later call tries again.
const GUIScriptingMethods& Methods()
{
    if (!g_MethodsBuilt && GetMonoManagerIfExists() != nullptr && ScriptingDomainGet() != nullptr)
        BuildGUIMethods();
    return g_Methods;
}

// Gives null for a behaviour that is not a script. The four calls below turn that into a neutral
// answer: false, a mask of 0 or a null state.
MonoBehaviour* AsScript(Behaviour& behaviour)
{
    return dynamic_cast<MonoBehaviour*>(&behaviour);
}

// False covers two cases: the behaviour is no script, or its DoGUI answered false.
bool CallBehaviourGUI(Behaviour& behaviour, int layoutType, int skinMode, int display)
{
    MonoBehaviour* script = AsScript(behaviour);
    return script != nullptr && script->DoGUI(layoutType, skinMode, display);
}

bool UsesGUILayout(Behaviour& behaviour)
{
    MonoBehaviour* script = AsScript(behaviour);
    return script != nullptr && script->GetUseGUILayout();
}

// A behaviour that is no script gets 0, a mask with no bit set, and so belongs to no display.
int DisplayMask(Behaviour& behaviour)
{
    MonoBehaviour* script = AsScript(behaviour);
    return script != nullptr ? script->GetGUIDisplayMask() : 0;
}

ObjectGUIState* BehaviourObjectGUIState(Behaviour& behaviour)
{
    MonoBehaviour* script = AsScript(behaviour);
    return script != nullptr ? script->GetObjectGUIState() : nullptr;
}

// The result tells whether the managed method exists, not whether it succeeded. Nothing about an
// exception is passed back to the caller.
bool MakeMasterEventCurrent(int display)
{
    ScriptingMethodPtr method = Methods().makeMasterEventCurrent;
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    invocation.AddInt(display);
    invocation.Invoke();
    return true;
}

// Refuses to start unless EndGUI was found too, so a GUI pass is never begun that could not be
// ended. True means only that the call was made; whether it threw is seen in *exception.
bool BeginGUI(int skinMode, int32_t instanceID, int layoutType, ScriptingObjectPtr* exception)
{
    const GUIScriptingMethods& m = Methods();
    if (m.beginGUI == nullptr || m.endGUI == nullptr)
        return false;
    ScriptingInvocation invocation(m.beginGUI);
    invocation.AddInt(skinMode);
    invocation.AddInt(instanceID);
    invocation.AddInt(layoutType);
    // Logging is turned off because the exception goes back to the caller, which decides what to
    // do with it: LogException and EndGUIFromException are offered in the same table.
    invocation.logException = false;
    invocation.Invoke(exception);
    return true;
}

// Here the caller supplies the method, so there is no lookup that could fail and the answer is
// always true. A failure shows only in *exception.
bool InvokeOnGUI(ScriptingObjectPtr target, ScriptingMethodPtr method, ScriptingObjectPtr* exception)
{
    ScriptingInvocation invocation(target, method);
    invocation.logException = false;
    invocation.Invoke(exception);
    return true;
}

// Like BeginGUI, it answers false only when the method is missing and leaves an exception to the
// caller.
bool EndGUI(int layoutType, ScriptingObjectPtr* exception)
{
    ScriptingMethodPtr method = Methods().endGUI;
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    invocation.AddInt(layoutType);
    invocation.logException = false;
    invocation.Invoke(exception);
    return true;
}

// The caught exception travels as an ordinary argument, and the managed method's own bool is the
// answer. A missing method gives false, the same as a managed "no".
bool EndGUIFromException(ScriptingObjectPtr exception)
{
    ScriptingMethodPtr method = Methods().endGUIFromException;
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    invocation.AddObject(exception);
    invocation.logException = false;
    return invocation.InvokeBool();
}

void LogException(ScriptingObjectPtr exception, int32_t instanceID)
{
    LogScriptingException(exception, instanceID);
}

// Asks the managed side about the class, passed as its System.Type object, and the method name
// OnGUI. The answer is -1 when the lookup method is missing or throws.
int TargetDisplayMask(ScriptingClassPtr klass)
{
    ScriptingMethodPtr method = Methods().getGUITargetAttrValue;
    if (method == nullptr)
        return -1;
    ScriptingInvocation invocation(method);
    invocation.AddObject(ScriptingClassGetSystemType(klass));
    invocation.AddString("OnGUI");
    ScriptingObjectPtr exception = nullptr;
    const int32_t value = invocation.InvokeInt(&exception);
    // The value of a call that threw means nothing, so it is replaced by -1.
    return exception != nullptr ? -1 : value;
}

void SetMouseMoved()
{
    if (ScriptingMethodPtr method = Methods().setMouseMoved)
    {
        ScriptingInvocation invocation(method);
        invocation.Invoke();
    }
}

// Null as long as the managed classes can't be looked up; unlike the calls around it, this one
// leaves the test to its caller.
ScriptingClassPtr GUIStyleClass()
{
    return Methods().guiStyle;
}

// The function, skin and style come as GC handles, the form in which GUI_INTERNAL_CALL_DoWindow
// stored them, and become objects only now. The arguments are positional, so the order of the Add
// calls must match the managed parameter list.
bool CallWindowDelegate(uint32_t function, int32_t id, uint32_t skin, bool forceRect, float width, float height,
                        uint32_t style, ScriptingObjectPtr* exception)
{
    ScriptingMethodPtr method = Methods().callWindowDelegate;
    if (method == nullptr)
        return false;
    ScriptingInvocation invocation(method);
    invocation.AddObject(ScriptingGCHandleGetTarget(function));
    invocation.AddInt(id);
    invocation.AddObject(ScriptingGCHandleGetTarget(skin));
    // The flag crosses as an integer, 1 or 0.
    invocation.AddInt(forceRect ? 1 : 0);
    invocation.AddFloat(width);
    invocation.AddFloat(height);
    invocation.AddObject(ScriptingGCHandleGetTarget(style));
    invocation.logException = false;
    invocation.Invoke(exception);
    return true;
}

// Counterpart of the ScriptingGCHandleNew calls in GUI_INTERNAL_CALL_DoWindow. Each handle has to
// be freed once, or the object behind it can never be collected.
void ReleaseScriptHandle(uint32_t handle)
{
    ScriptingGCHandleFree(handle);
}

// Filled by position, so an entry added or moved here must follow the member order of
// GUIScriptCalls. The table is passed on by address and lives at namespace scope, so that address
// stays valid while the program runs.
const GUIScriptCalls kCalls = {
    &CallBehaviourGUI, &UsesGUILayout, &DisplayMask,         &BehaviourObjectGUIState, &MakeMasterEventCurrent,
    &BeginGUI,         &InvokeOnGUI,   &EndGUI,              &EndGUIFromException,     &LogException,
    &GetObjectWithWrapper, &TargetDisplayMask, &SetMouseMoved, &GUIStyleClass, &CallWindowDelegate,
    &ReleaseScriptHandle,
};

// The static flag keeps the callbacks from being registered again when GetGUIBindings() is called
// more than once.
void InstallHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    RegisterScriptingClassesCallbacks(&BuildGUIMethods, &ReleaseGUIMethods);
    SetGUIScriptCalls(&kCalls);
}

// ---- helpers ----

EventRecord& Native(ScriptingObjectPtr self)
{
    // Both a null object and an event without a native record, which is the state after
    // Event_Cleanup, end in the same managed null reference exception. The dereference below
    // relies on the raise not returning.
    EventRecord* event = self != nullptr ? static_cast<EventRecord*>(ScriptingObjectGetCachedPtr(self)) : nullptr;
    if (event == nullptr)
        RaiseNullReferenceException("GetRef");
    return *event;
}

// Bindings that need the GUI state get it here, so a script calling them while the module isn't
// running gets a managed exception instead of a bad reference.
GUIState& Current()
{
    if (!GUIStatesExist())
        RaiseInvalidOperationException("The immediate-mode GUI module is not running.");
    return GetCurrentGUIState();
}

std::u16string ToUTF16(const CoreString& utf8)
{
    // Sized by bytes, which is always enough: "é" has 2 bytes but becomes 1 unit, and a 4-byte
    // character becomes 2.
    std::u16string out(utf8.size(), u'\0');
    const uint32_t n = ConvertUTF8ToUTF16(utf8.c_str(), uint32_t(utf8.size()),
                                          reinterpret_cast<uint16_t*>(out.data()), uint32_t(out.size()));
    // Cuts off the unused tail, which would otherwise stay in the text as zero characters.
    out.resize(n);
    return out;
}

// A null pointer becomes a rect of zeros, so callers that must tell "no rect" from an empty one
// have to test the pointer themselves, as the MoveWindow binding does.
GUIRectf ToRect(const ManagedRect* r)
{
    return r != nullptr ? GUIRectf{r->x, r->y, r->width, r->height} : GUIRectf{};
}

// Reads a reference field straight from the object's memory, at the field's offset from the
// object's start. It fits only fields that hold a reference, since exactly one pointer is copied,
// and the object must not be null.
ScriptingObjectPtr ReadObjectField(ScriptingObjectPtr object, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetField(ScriptingObjectGetClass(object), name);
    // A class without a field of this name reads as if the field were null.
    if (field == nullptr)
        return nullptr;
    ScriptingObjectPtr value = nullptr;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + ScriptingFieldGetOffset(field), sizeof value);
    return value;
}

// One shared record serves every conversion.
NativeGUIContent g_SharedContent;
} // namespace

// The object of the instance id with its managed wrapper; null when it has
// none. A script component's wrapper is its instance.
ScriptingObjectPtr GetObjectWithWrapper(int32_t instanceID)
{
    Object* object = DereferenceInstanceID(instanceID);
    if (object == nullptr)
        return nullptr;
    // Has to come before the general case, since a script already has its managed instance and
    // needs no wrapper.
    if (MonoBehaviour* script = dynamic_cast<MonoBehaviour*>(object))
        return script->GetInstance();
    return ScriptingWrapperFor(object);
}

// Fills the caller's record and returns the same reference, so the call can stand directly in an
// argument list. Null content draws a warning and leaves the record empty rather than failing.
NativeGUIContent& ConvertGUIContent(ScriptingObjectPtr content, NativeGUIContent& out)
{
    // All three fields are cleared first because the record may be reused; otherwise a null
    // content or one without an image would show what the last conversion left.
    out.text.clear();
    out.tooltip.clear();
    out.image = 0;
    if (content == nullptr)
    {
        LogWarningF("GUIContent is null. Use GUIContent.none.");
        return out;
    }
    // ReadObjectField returns a plain object reference, so the cast is valid only because m_Text
    // holds a string. The same goes for m_Tooltip.
    out.text = ToUTF16(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(ReadObjectField(content, "m_Text"))));
    out.tooltip =
        ToUTF16(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(ReadObjectField(content, "m_Tooltip"))));
    // The image is kept as an instance id, not as a pointer. It stays 0 when the field is null or
    // the managed texture has no native object behind it.
    if (ScriptingObjectPtr image = ReadObjectField(content, "m_Image"))
        if (Object* texture = static_cast<Object*>(ScriptingObjectGetCachedPtr(image)))
            out.image = texture->GetInstanceID();
    return out;
}

// The result is valid only until the next conversion, which overwrites the same record. Content
// that must last longer needs its own record, as in GUI_INTERNAL_CALL_DoWindow.
NativeGUIContent& ConvertSharedGUIContent(ScriptingObjectPtr content)
{
    return ConvertGUIContent(content, g_SharedContent);
}

namespace
{
// ---- ZazavEngine.Event ----

void Event_Init(ScriptingObjectPtr self, int32_t displayIndex)
{
    if (self == nullptr)
        RaiseNullReferenceException("GetRef");
    // The managed event owns this record through its cached pointer. Event_Cleanup frees it, and
    // must use the same memory label.
    EventRecord* event = NewWithLabel<EventRecord>(kMemEditorGui, displayIndex);
    ScriptingObjectSetCachedPtr(self, event);
}

void Event_Cleanup(ScriptingObjectPtr self)
{
    // Unlike the other event calls, cleanup accepts a null object or one without a record and
    // simply returns.
    if (self == nullptr)
        return;
    EventRecord* event = static_cast<EventRecord*>(ScriptingObjectGetCachedPtr(self));
    // Cleared before the record is freed, so a later call on this event raises a null reference
    // exception in Native() instead of reading freed memory, and a second cleanup finds nothing to
    // delete.
    ScriptingObjectSetCachedPtr(self, nullptr);
    if (event == nullptr)
        return;
    // The GUI states never keep a freed event.
    for (int d = 0; d < kGUIDisplayCount; ++d)
        if (GUIState* state = GetGUIState(d); state != nullptr && &state->GetCurrentEvent() == event)
            state->ForgetEvent(event);
    // Comes after the loop on purpose: a state that has the record as its current event must drop
    // it while it still exists.
    DeleteObjectWithLabel(event, kMemEditorGui);
}

// The stored type, without the filtering that get_type applies through the display's GUI state.
int32_t Event_get_rawType(ScriptingObjectPtr self)
{
    return Native(self).type;
}

// Filtered by the state of the event's own display (raw without one).
int32_t Event_get_type(ScriptingObjectPtr self)
{
    const EventRecord& event = Native(self);
    const GUIState* state = GetGUIState(event.displayIndex);
    return state != nullptr ? GetFilteredEventType(*state, event) : event.type;
}

void Event_set_type(ScriptingObjectPtr self, int32_t type)
{
    EventRecord& event = Native(self);
    event.type = type;
    // Keeps the upper half in step with the type. For -1 both halves become all ones and the slot
    // reads as -1; with 0 left here it would read as 4294967295. Types of 0 and above need 0.
    event.reserved0 = type < 0 ? -1 : 0; // the 64-bit slot, sign-extended
}

// Without a GUI state for the event's display there are no controls to judge by, so the stored
// type is returned unchanged.
int32_t Event_GetTypeForControl(ScriptingObjectPtr self, int32_t controlID)
{
    const EventRecord& event = Native(self);
    const GUIState* state = GetGUIState(event.displayIndex);
    return state != nullptr ? GetTypeForControl(*state, event, controlID) : event.type;
}

void Event_Internal_GetMousePosition(ScriptingObjectPtr self, ManagedVector2* out)
{
    // Looked up before out is tested, so an event without a record raises even when there is
    // nowhere to write the position.
    const EventRecord& event = Native(self);
    if (out != nullptr)
    {
        out->x = event.mousePositionX;
        out->y = event.mousePositionY;
    }
}

int32_t Event_get_modifiers(ScriptingObjectPtr self)
{
    // The modifiers live in the field called reserved1; the setter below writes the same one.
    return Native(self).reserved1;
}

void Event_set_modifiers(ScriptingObjectPtr self, int32_t modifiers)
{
    Native(self).reserved1 = modifiers;
}

int32_t Event_get_clickCount(ScriptingObjectPtr self)
{
    return Native(self).clickCount;
}

uint16_t Event_get_character(ScriptingObjectPtr self)
{
    return Native(self).character;
}

void Event_set_character(ScriptingObjectPtr self, uint16_t character)
{
    Native(self).character = character;
}

int32_t Event_get_keyCode(ScriptingObjectPtr self)
{
    return Native(self).keyCode;
}

void Event_set_keyCode(ScriptingObjectPtr self, int32_t keyCode)
{
    // Only the low 16 bits are kept: 0x10041 is stored as 0x0041, and -1 becomes 65535 rather than
    // staying negative.
    Native(self).keyCode = uint16_t(uint32_t(keyCode) & 0xFFFFu);
}

ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    const char* name = Native(self).GetCommandName();
    // An event without a command gives scripts an empty string, not null.
    return ScriptingStringNew(name != nullptr ? name : "");
}

// Also changes which GUI state the type queries use from now on. The index isn't limited here; one
// without a state makes get_type return the raw type.
void Event_set_displayIndex(ScriptingObjectPtr self, int32_t displayIndex)
{
    Native(self).displayIndex = displayIndex;
}

void Event_Internal_Use(ScriptingObjectPtr self)
{
    // Goes through the setter so that both halves of the type slot are written. The rest of the
    // record, such as position and key, stays readable.
    Event_set_type(self, kGUIUsed);
}

// Events of displays outside 0-7 have no GUI state to read them.
void Event_Internal_SetNativeEvent(void* nativeEvent)
{
    EventRecord* event = static_cast<EventRecord*>(nativeEvent);
    // A null event is ignored and the current event stays in place.
    if (event == nullptr)
        return;
    // The state is handed the record's address, which is why Event_Cleanup has to make the states
    // forget a record before freeing it.
    if (GUIState* state = GetGUIState(event->displayIndex))
        state->SetCurrentEvent(event);
}

// The popped event is written into the target's own record, so the target must have been
// initialised; otherwise Native() raises. The result is the queue's answer.
ScriptingBool Event_PopEvent(ScriptingObjectPtr target)
{
    EventRecord& event = Native(target);
    return ScriptingBoolFromNative(GetGUIEventManager().PopEvent(event));
}

// ---- ZazavEngine.GUI ----

ScriptingBool GUI_get_changed()
{
    return ScriptingBoolFromNative(Current().changed != 0);
}

void GUI_set_changed(ScriptingBool value)
{
    Current().changed = ScriptingBoolToNative(value) ? 1 : 0;
}

ScriptingBool GUI_get_enabled()
{
    return ScriptingBoolFromNative(Current().enabled != 0);
}

void GUI_set_enabled(ScriptingBool value)
{
    Current().enabled = ScriptingBoolToNative(value) ? 1 : 0;
}

// The native side keeps no tooltip from this call; the argument is ignored.
void GUI_Internal_SetTooltip(ScriptingStringPtr) {}

// The pointer is the address of a native GUIStyle, not a managed object, so it is cast without a
// lookup. Only null can be caught here.
GUIStyle& StyleOf(void* style)
{
    if (style == nullptr)
        RaiseNullReferenceException("GetRef");
    return *static_cast<GUIStyle*>(style);
}

void GUI_INTERNAL_CALL_DoLabel(const ManagedRect* rect, ScriptingObjectPtr content, void* style)
{
    // Fetched in a statement of its own, so that a GUI that isn't running raises before the
    // conversion overwrites the shared content. The button and the toggle do the same.
    GUIState& state = Current();
    DoLabel(state, ToRect(rect), ConvertSharedGUIContent(content), StyleOf(style));
}

ScriptingBool GUI_INTERNAL_CALL_DoButton(const ManagedRect* rect, ScriptingObjectPtr content, void* style)
{
    GUIState& state = Current();
    return ScriptingBoolFromNative(DoButton(state, ToRect(rect), ConvertSharedGUIContent(content), StyleOf(style)));
}

// The control id comes from the script here, while the button call has none. The answer is the
// toggle's value after this event, as DoToggle returns it.
ScriptingBool GUI_INTERNAL_CALL_DoToggle(const ManagedRect* rect, int32_t id, ScriptingBool value,
                                         ScriptingObjectPtr content, void* style)
{
    GUIState& state = Current();
    return ScriptingBoolFromNative(DoToggle(state, ToRect(rect), id, ScriptingBoolToNative(value),
                                            ConvertSharedGUIContent(content), StyleOf(style)));
}

void GUI_SetNextControlName(ScriptingStringPtr name)
{
    const CoreString utf8 = ScriptingStringToUTF8(name);
    // Replaces any name still pending, so of two calls in a row only the second counts. An empty
    // name is still stored as a name, not as "none".
    Current().pendingControlName = std::make_unique<std::string>(utf8.c_str(), utf8.size());
}

void GUI_FocusControl(ScriptingStringPtr name)
{
    const CoreString utf8 = ScriptingStringToUTF8(name);
    // Takes an owned std::string, built from the length and not from the terminator.
    FocusControl(Current(), std::string(utf8.c_str(), utf8.size()));
}

// ---- ZazavEngine.GUIUtility ----

float GUIUtility_Internal_GetPixelsPerPoint()
{
    return Current().pixelsPerPoint;
}

int32_t GUIUtility_GetControlID(int32_t hint, int32_t focusType)
{
    return Current().GetControlID(hint, focusType);
}

int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focusType, const ManagedRect* rect)
{
    // A null rect turns into a rect of zeros whose address is still passed on, so this is not the
    // same as the overload without a rect. The pointer is valid only during the call.
    const GUIRectf r = ToRect(rect);
    return Current().GetControlID(hint, focusType, &r);
}

int32_t GUIUtility_Internal_GetHotControl()
{
    // The hot control sits in the state's keyboard object, while the keyboard control just below
    // is a field of the state itself.
    return Current().keyboard->hotControl;
}

void GUIUtility_Internal_SetHotControl(int32_t id)
{
    Current().keyboard->hotControl = id;
}

int32_t GUIUtility_get_keyboardControl()
{
    return Current().keyboardControl;
}

void GUIUtility_set_keyboardControl(int32_t id)
{
    Current().keyboardControl = id;
}

// Holds the text as UTF-8 inside this process. The getter and setter touch nothing else, so text
// copied by scripts does not reach the platform's clipboard, nor does text from there arrive here.
std::string g_CopyBuffer;

ScriptingStringPtr GUIUtility_get_systemCopyBuffer()
{
    // Passes the length, so text containing a zero character is not cut short there.
    return ScriptingStringNewLength(g_CopyBuffer.data(), g_CopyBuffer.size());
}

void GUIUtility_set_systemCopyBuffer(ScriptingStringPtr text)
{
    const CoreString utf8 = ScriptingStringToUTF8(text);
    g_CopyBuffer.assign(utf8.c_str(), utf8.size());
}

ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(int32_t skinMode)
{
    Object* skin = GetGameSkin(skinMode);
    // Goes through GetObjectWithWrapper because a skin that is a script component must come back
    // as its own instance. A mode without a skin gives null.
    return skin != nullptr ? GetObjectWithWrapper(skin->GetInstanceID()) : nullptr;
}

// Leaves the native GUI state untouched; nothing is unwound here.
void GUIUtility_Internal_ExitGUI() {}

int32_t GUIUtility_Internal_GetGUIDepth()
{
    return Current().guiDepthCounter;
}

ScriptingBool GUIUtility_get_mouseUsed()
{
    return ScriptingBoolFromNative(Current().mouseUsed != 0);
}

void GUIUtility_set_mouseUsed(ScriptingBool value)
{
    Current().mouseUsed = ScriptingBoolToNative(value) ? 1 : 0;
}

void GUIUtility_set_textFieldInput(ScriptingBool value)
{
    // Does not go through Current(), so it works without a running GUI, and without an input
    // manager the value is dropped silently.
    if (InputManager* input = GetInputManagerIfExists())
        input->SetTextFieldInput(ScriptingBoolToNative(value));
}

// ---- ZazavEngine.GUIClip ----

void GUIClip_INTERNAL_CALL_Push(const ManagedRect* rect, const ManagedVector2* scroll, const ManagedVector2* render,
                                ScriptingBool resetOffset)
{
    GUIState& state = Current();
    // Null scroll or render offsets count as (0, 0). A null rect likewise becomes a rect of zeros
    // and is still pushed, so the matching Pop remains correct.
    const Vector2f s = scroll != nullptr ? Vector2f(scroll->x, scroll->y) : Vector2f(0.0f, 0.0f);
    const Vector2f r = render != nullptr ? Vector2f(render->x, render->y) : Vector2f(0.0f, 0.0f);
    state.clip.Push(state.GetCurrentEvent(), ToRect(rect), s, r, ScriptingBoolToNative(resetOffset));
}

// Must be paired with a Push on the same display, since both work on the clip stack of the state
// that is current at that moment.
void GUIClip_Pop()
{
    GUIState& state = Current();
    state.clip.Pop(state.GetCurrentEvent());
}

// ---- ZazavEngine.GUILayoutUtility ----

void GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect(int32_t id, ManagedRect* out)
{
    // Asked even when out is null, so a GUI that isn't running raises in either case.
    const GUIRectf r = GetGUIWindowRect(Current(), id);
    if (out != nullptr)
        *out = ManagedRect{r.x, r.y, r.width, r.height};
}

void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t id, const ManagedRect* rect)
{
    // Tested before ToRect, which would turn null into a rect of zeros and move the window there.
    // With a null rect the window stays where it is.
    if (rect != nullptr)
        MoveGUIWindow(Current(), id, ToRect(rect));
}

// ---- windows ----

// Declares the window for this frame; the record holds the function, skin
// and style until the event ends. Answers the window's rect.
void GUI_INTERNAL_CALL_DoWindow(int32_t id, const ManagedRect* rect, ScriptingObjectPtr function,
                                ScriptingObjectPtr title, ScriptingObjectPtr style, void* nativeStyle,
                                ScriptingObjectPtr skin, ScriptingBool forceRect, ScriptingBool modal,
                                ManagedRect* out)
{
    GUIState& state = Current();
    GUIWindowDeclaration d;
    d.id = id;
    d.rect = ToRect(rect);
    // Converted into the declaration's own record, not the shared one, because later controls
    // would overwrite the shared title before the window is drawn.
    ConvertGUIContent(title, d.title);
    // Handles are needed because the collector can't see references in native memory. They keep
    // the objects alive until CallWindowDelegate turns them back, and ReleaseScriptHandle frees
    // them.
    d.function = function != nullptr ? ScriptingGCHandleNew(function) : kNoGUIScriptHandle;
    d.skin = skin != nullptr ? ScriptingGCHandleNew(skin) : kNoGUIScriptHandle;
    // The managed style and its native pointer count only as a pair. If either is missing, the
    // handle is the "none" value and the next line leaves nativeStyle null too, so the two never
    // disagree.
    d.style = style != nullptr && nativeStyle != nullptr ? ScriptingGCHandleNew(style) : kNoGUIScriptHandle;
    d.nativeStyle = d.style != kNoGUIScriptHandle ? static_cast<GUIStyle*>(nativeStyle) : nullptr;
    d.forceRect = ScriptingBoolToNative(forceRect);
    d.modal = ScriptingBoolToNative(modal);
    const GUIRectf r = DeclareGUIWindow(state, d);
    if (out != nullptr)
        *out = ManagedRect{r.x, r.y, r.width, r.height};
}

// The focus moves only to a window that Find knows; an unknown id leaves the current focus alone,
// and so does a display without windows.
void GUI_FocusWindow(int32_t id)
{
    GUIState& state = Current();
    if (state.windows != nullptr && state.windows->Find(id) != nullptr)
        state.windows->focusedID = id;
}

void GUI_BringWindowToFront(int32_t id)
{
    GUIState& state = Current();
    if (state.windows == nullptr)
        return;
    // The modal window is left out, so its depth is not touched. An unknown id does nothing.
    if (GUIWindow* w = state.windows->Find(id); w != nullptr && w != state.windows->modal.get())
    {
        w->depth = -1;
        // The list is not reordered here: the new depth takes effect when the sort that this flag
        // asks for runs.
        state.windows->needsSort = true;
    }
}

// ---- ZazavEngine.GUISettings ----

float GUISettings_Internal_GetCursorFlashSpeed()
{
    // A constant; no settings object is read, so scripts get the same speed on every call.
    return 2.0f;
}

// Each row ties a managed method, named as class::method, to its native function. The names are
// plain strings, so a misspelt one is not caught by the compiler, and each signature must match
// the managed declaration. A new binding needs a row here to be reachable from scripts.
#define ZZ_GUI_BINDINGS(ROW)                                                                                           \
    ROW("ZazavEngine.Event::Init", Event_Init)                                                                         \
    ROW("ZazavEngine.Event::Cleanup", Event_Cleanup)                                                                   \
    ROW("ZazavEngine.Event::get_rawType", Event_get_rawType)                                                           \
    ROW("ZazavEngine.Event::get_type", Event_get_type)                                                                 \
    ROW("ZazavEngine.Event::set_type", Event_set_type)                                                                 \
    ROW("ZazavEngine.Event::GetTypeForControl", Event_GetTypeForControl)                                               \
    ROW("ZazavEngine.Event::Internal_GetMousePosition", Event_Internal_GetMousePosition)                               \
    ROW("ZazavEngine.Event::get_modifiers", Event_get_modifiers)                                                       \
    ROW("ZazavEngine.Event::set_modifiers", Event_set_modifiers)                                                       \
    ROW("ZazavEngine.Event::get_clickCount", Event_get_clickCount)                                                     \
    ROW("ZazavEngine.Event::get_character", Event_get_character)                                                       \
    ROW("ZazavEngine.Event::set_character", Event_set_character)                                                       \
    ROW("ZazavEngine.Event::get_keyCode", Event_get_keyCode)                                                           \
    ROW("ZazavEngine.Event::set_keyCode", Event_set_keyCode)                                                           \
    ROW("ZazavEngine.Event::get_commandName", Event_get_commandName)                                                   \
    ROW("ZazavEngine.Event::set_displayIndex", Event_set_displayIndex)                                                 \
    ROW("ZazavEngine.Event::Internal_Use", Event_Internal_Use)                                                         \
    ROW("ZazavEngine.Event::Internal_SetNativeEvent", Event_Internal_SetNativeEvent)                                   \
    ROW("ZazavEngine.Event::PopEvent", Event_PopEvent)                                                                 \
    ROW("ZazavEngine.GUI::get_changed", GUI_get_changed)                                                               \
    ROW("ZazavEngine.GUI::set_changed", GUI_set_changed)                                                               \
    ROW("ZazavEngine.GUI::get_enabled", GUI_get_enabled)                                                               \
    ROW("ZazavEngine.GUI::set_enabled", GUI_set_enabled)                                                               \
    ROW("ZazavEngine.GUI::Internal_SetTooltip", GUI_Internal_SetTooltip)                                               \
    ROW("ZazavEngine.GUI::INTERNAL_CALL_DoLabel", GUI_INTERNAL_CALL_DoLabel)                                           \
    ROW("ZazavEngine.GUI::INTERNAL_CALL_DoButton", GUI_INTERNAL_CALL_DoButton)                                         \
    ROW("ZazavEngine.GUI::INTERNAL_CALL_DoToggle", GUI_INTERNAL_CALL_DoToggle)                                         \
    ROW("ZazavEngine.GUI::SetNextControlName", GUI_SetNextControlName)                                                 \
    ROW("ZazavEngine.GUI::FocusControl", GUI_FocusControl)                                                             \
    ROW("ZazavEngine.GUI::INTERNAL_CALL_DoWindow", GUI_INTERNAL_CALL_DoWindow)                                         \
    ROW("ZazavEngine.GUI::FocusWindow", GUI_FocusWindow)                                                               \
    ROW("ZazavEngine.GUI::BringWindowToFront", GUI_BringWindowToFront)                                                 \
    ROW("ZazavEngine.GUIClip::INTERNAL_CALL_Push", GUIClip_INTERNAL_CALL_Push)                                         \
    ROW("ZazavEngine.GUIClip::Pop", GUIClip_Pop)                                                                       \
    ROW("ZazavEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect",                                          \
        GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect)                                                         \
    ROW("ZazavEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow",                                             \
        GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow)                                                            \
    ROW("ZazavEngine.GUISettings::Internal_GetCursorFlashSpeed", GUISettings_Internal_GetCursorFlashSpeed)             \
    ROW("ZazavEngine.GUIUtility::Internal_GetPixelsPerPoint", GUIUtility_Internal_GetPixelsPerPoint)                   \
    ROW("ZazavEngine.GUIUtility::GetControlID", GUIUtility_GetControlID)                                               \
    ROW("ZazavEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2",                                            \
        GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2)                                                           \
    ROW("ZazavEngine.GUIUtility::Internal_GetHotControl", GUIUtility_Internal_GetHotControl)                           \
    ROW("ZazavEngine.GUIUtility::Internal_SetHotControl", GUIUtility_Internal_SetHotControl)                           \
    ROW("ZazavEngine.GUIUtility::get_keyboardControl", GUIUtility_get_keyboardControl)                                 \
    ROW("ZazavEngine.GUIUtility::set_keyboardControl", GUIUtility_set_keyboardControl)                                 \
    ROW("ZazavEngine.GUIUtility::get_systemCopyBuffer", GUIUtility_get_systemCopyBuffer)                               \
    ROW("ZazavEngine.GUIUtility::set_systemCopyBuffer", GUIUtility_set_systemCopyBuffer)                               \
    ROW("ZazavEngine.GUIUtility::Internal_GetDefaultSkin", GUIUtility_Internal_GetDefaultSkin)                         \
    ROW("ZazavEngine.GUIUtility::Internal_ExitGUI", GUIUtility_Internal_ExitGUI)                                       \
    ROW("ZazavEngine.GUIUtility::Internal_GetGUIDepth", GUIUtility_Internal_GetGUIDepth)                               \
    ROW("ZazavEngine.GUIUtility::get_mouseUsed", GUIUtility_get_mouseUsed)                                             \
    ROW("ZazavEngine.GUIUtility::set_mouseUsed", GUIUtility_set_mouseUsed)                                             \
    ROW("ZazavEngine.GUIUtility::set_textFieldInput", GUIUtility_set_textFieldInput)

// Inside the unnamed namespace, so other files get the rows only through GetGUIBindings() and
// can't miss the hooks.
ZZ_DEFINE_BINDING_TABLE(GetGUIBindingRows, ZZ_GUI_BINDINGS)
} // namespace

// Registering the rows also installs the GUI module's calls into scripts.
const BindingTable& GetGUIBindings()
{
    // Runs before the rows are returned, so the script calls are in place by the time the caller
    // can register the table.
    InstallHooks();
    return GetGUIBindingRows();
}
