/*
 * Opens and closes each GUI pass and holds the skin its controls draw with. BeginGUI records the
 * skin mode and instance id, resets the skin and changed flag and may start a layout; EndGUI
 * finishes the layout, selects the cache of the recorded id again and leaves the pass. When a
 * script's exception ends the pass, EndGUIFromException decides whether it was the deliberate
 * early exit and, if so, leaves the pass itself. Reading or setting the skin needs a GUI depth
 * above zero, so the depth must already be raised when BeginGUI runs. The rest describes these
 * classes to the script runtime.
 */
#include "engine-api/GUIUtility.h"

#include <cstring>

#include "engine-api/Attributes.h"
#include "engine-api/Event.h"
#include "engine-api/GUIContent.h"
#include "engine-api/GUILayoutUtility.h"
#include "engine-api/GUISkin.h"
#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
constexpr int32_t kLayoutEvent = 8;

// The runtime's wrapper for an exception thrown inside a reflective call.
bool IsReflectionWrapper(script::Object* exception)
{
    // The exception must not be null, which the caller's loop tests first. The class is recognised
    // by its name and namespace together, so a class of the same name elsewhere isn't unwrapped.
    script::Class* klass = script::ObjectGetClass(exception);
    return klass != nullptr && std::strcmp(script::ClassGetName(klass), "TargetInvocationException") == 0 &&
           std::strcmp(script::ClassGetNamespace(klass), "System.Reflection") == 0;
}
} // namespace

void GUIUtility::CheckOnGUI()
{
    // The depth is a count, so nested passes (2 and up) are accepted like a single one; 0 raises
    // the error.
    if (s_Internal_GetGUIDepth() <= 0)
        script::RaiseArgument("You can only call GUI functions from inside OnGUI.", nullptr);
}

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    // Must be stored before the skin is reset: setting a null skin fetches the default one, and
    // GetDefaultSkin chooses it by this mode.
    s_SkinMode = skinMode;
    s_OriginalID = instanceID;
    GUI::set_skin(nullptr);
    if (useGUILayout != 0)
    {
        GUILayoutUtility::SelectLayoutCache(instanceID, false);
        GUILayoutUtility::Begin(instanceID);
    }
    // Cleared at the start of each pass, so a change reported in one pass isn't seen in the next.
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    try
    {
        Event* current = Event::get_current();
        // Layout is computed only on the layout event. A layoutType of 1 or 2 picks the way, and 0
        // skips it; the steps below run on every event.
        if (layoutType != 0 && current != nullptr && current->get_type() == kLayoutEvent)
        {
            if (layoutType == 1)
                GUILayoutUtility::Layout();
            else if (layoutType == 2)
                GUILayoutUtility::LayoutToScreen();
        }
        // The pass may have selected another cache, so the one for the id that BeginGUI recorded
        // is put back.
        GUILayoutUtility::SelectLayoutCache(s_OriginalID, false);
        GUIContent::ClearTemporaries();
    }
    catch (...)
    {
        // The pass must be left on failure too, or the depth would stay raised and CheckOnGUI
        // would accept calls outside OnGUI. The normal exit stands outside the try, so an error
        // from it doesn't exit twice.
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

// True means the exception was the early exit and the pass has been left; on false nothing was
// done and the exception is still the caller's to handle.
bool GUIUtility::EndGUIFromException(script::Object* exception)
{
    // Wrappers can be nested, so they are peeled until something else appears: an ExitGUIException
    // inside two wrappers takes two turns. A wrapper with nothing inside stays as it is and gives
    // false below.
    while (exception != nullptr && IsReflectionWrapper(exception))
    {
        script::Exception* inner = static_cast<script::Exception*>(exception)->get_InnerException();
        if (inner == nullptr)
            break;
        exception = inner;
    }
    // Compares the exact class, so an exception derived from ExitGUIException doesn't count as an
    // early exit.
    if (exception == nullptr || script::ObjectGetClass(exception) != script::ClassOf<ExitGUIException>())
        return false;
    Internal_ExitGUI();
    return true;
}

script::Object* GUI::get_skin()
{
    GUIUtility::CheckOnGUI();
    return s_Skin;
}

void GUI::set_skin(script::Object* skin)
{
    GUIUtility::CheckOnGUI();
    SetSkinOrDefault(skin);
}

// Doesn't check for a pass itself; set_skin does that first.
void GUI::SetSkinOrDefault(script::Object* skin)
{
    // A destroyed engine object is still a non-null pointer, so its own conversion to bool is
    // asked as well. A script object that isn't an engine object skips that test and is stored as
    // given.
    ZazavEngine::Object* engineObject = dynamic_cast<ZazavEngine::Object*>(skin);
    if (skin == nullptr || (engineObject != nullptr && !ZazavEngine::Object::op_Implicit(engineObject)))
        skin = GUIUtility::GetDefaultSkin();
    s_Skin = skin;
    // Stored first, then made current; a skin that isn't a GUISkin, or a missing default, is only
    // stored.
    if (GUISkin* guiSkin = dynamic_cast<GUISkin*>(skin))
        guiSkin->MakeCurrent();
}

void ExitGUIException::Construct()
{
    m_Message = script::StringNew("Exception of type 'ZazavEngine.ExitGUIException' was thrown.");
}

void RegisterFocusType(script::ImageBuilder& image)
{
    // Native and Passive share the value 2, as in the C++ enum, so code can't tell them apart by
    // value.
    image.Enum<FocusType>("ZazavEngine", "FocusType")
        .Constant("Native", 2)
        .Constant("Keyboard", 1)
        .Constant("Passive", 2);
}

void RegisterGUIUtility(script::ImageBuilder& image)
{
    // Scripts see three overloads of GetControlID. Two have C++ names of their own and are given
    // the script name by hand, while ZZ_MEMBER takes it from the member.
    image.Class<GUIUtility>("ZazavEngine", "GUIUtility")
        .Static("s_SkinMode", &GUIUtility::s_SkinMode, script::kFieldPrivate | script::kFieldStatic)
        .Static("s_OriginalID", &GUIUtility::s_OriginalID, script::kFieldPrivate | script::kFieldStatic)
        .Method(ZZ_MEMBER(GUIUtility, GetControlID))
        .Method("GetControlID", &GUIUtility::GetControlIDInRect)
        .Method("GetControlID", &GUIUtility::GetControlIDWithHintInRect)
        .Method(ZZ_MEMBER(GUIUtility, Internal_GetNextControlID2))
        .Property("hotControl", &GUIUtility::get_hotControl, &GUIUtility::set_hotControl)
        .Property("keyboardControl", &GUIUtility::get_keyboardControl, &GUIUtility::set_keyboardControl)
        .Method(ZZ_MEMBER(GUIUtility, GetDefaultSkin))
        .Property("pixelsPerPoint", &GUIUtility::get_pixelsPerPoint)
        .Property("systemCopyBuffer", &GUIUtility::get_systemCopyBuffer, &GUIUtility::set_systemCopyBuffer)
        .Property("mouseUsed", &GUIUtility::get_mouseUsed, &GUIUtility::set_mouseUsed)
        .Method(ZZ_MEMBER(GUIUtility, set_textFieldInput))
        .Method(ZZ_MEMBER(GUIUtility, Internal_ExitGUI))
        .Method(ZZ_MEMBER(GUIUtility, CheckOnGUI))
        .Method(ZZ_MEMBER(GUIUtility, BeginGUI))
        .Method(ZZ_MEMBER(GUIUtility, EndGUI))
        .Method(ZZ_MEMBER(GUIUtility, EndGUIFromException));
}

float GUISettings::get_cursorFlashSpeed()
{
    // NaN fails the test too and takes the platform's speed.
    return cursorFlashSpeed >= 0.0f ? cursorFlashSpeed : s_Internal_GetCursorFlashSpeed();
}

// Its stored fields are added with the skin's (SerializeField is registered
// after this class).
void RegisterGUISettingsFields()
{
    // Each Attribute call applies to the field just before it, so the pairs must stay together.
    // The m_ names are the ones the runtime knows, not the C++ member names.
    script::ClassBuilder(script::ClassOf<GUISettings>())
        .Field("m_DoubleClickSelectsWord", &GUISettings::doubleClickSelectsWord, script::kFieldPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_TripleClickSelectsLine", &GUISettings::tripleClickSelectsLine, script::kFieldPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_CursorColor", &GUISettings::cursorColor, script::kFieldPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_CursorFlashSpeed", &GUISettings::cursorFlashSpeed, script::kFieldPrivate)
        .Attribute<ZazavEngine::SerializeField>()
        .Field("m_SelectionColor", &GUISettings::selectionColor, script::kFieldPrivate)
        .Attribute<ZazavEngine::SerializeField>();
}

void RegisterGUISettings(script::ImageBuilder& image)
{
    // The properties have getters only, so scripts can read these settings but not set them
    // through a property.
    image.Class<GUISettings>("ZazavEngine", "GUISettings")
        .Serializable()
        .Constructor(&GUISettings::Construct)
        .Property("doubleClickSelectsWord", &GUISettings::get_doubleClickSelectsWord)
        .Property("tripleClickSelectsLine", &GUISettings::get_tripleClickSelectsLine)
        .Property("cursorColor", &GUISettings::get_cursorColor)
        .Property("cursorFlashSpeed", &GUISettings::get_cursorFlashSpeed)
        .Property("selectionColor", &GUISettings::get_selectionColor);
}

void RegisterGUI(script::ImageBuilder& image)
{
    // Holds just the skin and changed-flag part of GUI; the text field's members are added to the
    // same class by RegisterGUIStateStore.
    image.Class<GUI>("ZazavEngine", "GUI")
        .Static("s_Skin", &GUI::s_Skin, script::kFieldPrivate | script::kFieldStatic)
        .StaticConstructor(&GUI::StaticConstruct)
        .Method(ZZ_MEMBER(GUI, get_changed))
        .Method(ZZ_MEMBER(GUI, set_changed))
        .Method(ZZ_MEMBER(GUI, get_skin))
        .Method(ZZ_MEMBER(GUI, set_skin))
        .Method(ZZ_MEMBER(GUI, SetSkinOrDefault));
}

void RegisterExitGUIException(script::ImageBuilder& image)
{
    // Deriving from the runtime's System.Exception lets scripts throw it and lets it pass up
    // through their calls to EndGUIFromException.
    image.Class<ExitGUIException>("ZazavEngine", "ExitGUIException")
        .Parent(script::ClassFromName(script::GetCorlib(), "System", "Exception"))
        .Constructor(&ExitGUIException::Construct);
}
} // namespace ZazavEngine
