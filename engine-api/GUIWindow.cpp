// GUI windows on the managed side: the calls that declare a window each
// frame, the engine's call into a window function, window dragging, and
// GUITargetAttribute, which picks the displays a behaviour's OnGUI draws on.

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "engine-api/Event.h"
#include "engine-api/GUIContent.h"
#include "engine-api/GUILayout.h"
#include "engine-api/GUILayoutUtility.h"
#include "engine-api/GUISkin.h"
#include "engine-api/GUIStyle.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/ZazavString.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngine
{
// Defined elsewhere; RegisterGUIWindows below passes the class it returns as the parent of
// GUITargetAttribute.
script::Class* AttributeBaseClass();

namespace
{
// DoWindow reads m_Ptr from the style straight after this call, so a null style has to raise here,
// before that read.
GUIStyle* NonNullStyle(GUIStyle* style)
{
    if (style == nullptr)
        script::RaiseNullReference("style");
    return style;
}
} // namespace

Rect GUI::Window(int32_t id, Rect clientRect, script::Delegate* function, script::String* text)
{
    // Checked before the current skin and the temporary content are touched. DoWindow checks again
    // because it is also registered as a script method of its own and is called from
    // GUILayout::Window.
    GUIUtility::CheckOnGUI();
    return DoWindow(id, clientRect, function, GUIContent::TempText(text), CurrentSkin()->m_window, CurrentSkin(),
                    true, false);
}

Rect GUI::Window(int32_t id, Rect clientRect, script::Delegate* function, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    return DoWindow(id, clientRect, function, content, style, CurrentSkin(), true, false);
}

// Same path as Window with a style; only the last flag, modal, differs.
Rect GUI::ModalWindow(int32_t id, Rect clientRect, script::Delegate* function, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    return DoWindow(id, clientRect, function, content, style, CurrentSkin(), true, true);
}

Rect GUI::DoWindow(int32_t id, Rect clientRect, script::Delegate* function, GUIContent* content, GUIStyle* style,
                   GUISkin* skin, bool forceRect, bool modal)
{
    GUIUtility::CheckOnGUI();
    // A missing function is reported before a missing style, so a call that lacks both raises the
    // argument error for "func".
    if (function == nullptr)
        script::RaiseArgumentNull("func");
    GUIStyle* s = NonNullStyle(style);
    // The engine call has no return value here: it writes the resulting rect through the last
    // pointer. The input rect also goes by address and the two flags as 0 or 1.
    Rect out{0.0f, 0.0f, 0.0f, 0.0f};
    s_INTERNAL_CALL_DoWindow(id, &clientRect, function, content, s, s->m_Ptr, skin, forceRect ? 1 : 0, modal ? 1 : 0,
                             &out);
    return out;
}

// Runs one window function with the window's id and skin as current state, then puts the caller's
// state back. An exception from the function is caught in a local and raised only as the last
// step, so the layout cache, window id and skin are restored on that path too.
void GUI::CallWindowDelegate(script::Delegate* function, int32_t id, GUISkin* skin, int32_t forceRect, float width,
                             float height, GUIStyle* style)
{
    script::Object* previous = s_Skin;
    const int32_t previousWindow = s_CurrentWindowID;
    s_CurrentWindowID = id;
    SetSkinOrDefault(skin);
    // A laid-out window (no forced rect): its own layout tree, the window's
    // size, laid out after its function in the layout event.
    const bool laidOut = forceRect == 0;
    if (laidOut)
    {
        auto options = GUILayoutOptions::New(2);
        options[0] = GUILayout::Width(width);
        options[1] = GUILayout::Height(height);
        GUILayoutUtility::BeginWindow(id, style, options);
    }
    // The invoke takes value arguments by address, so the id needs a local that lives until the
    // call returns. The single slot matches the void(int32_t) delegate registered as
    // GUI/WindowFunction.
    int32_t argument = id;
    void* args[] = {&argument};
    script::Object* exception = nullptr;
    if (function != nullptr)
        script::DelegateInvoke(function, args, &exception);
    if (laidOut)
    {
        Event* e = Event::get_current();
        // Skipped after an exception, since the function may have stopped halfway through its
        // layout groups. The cache switch below still runs, so later layout calls don't land in
        // this window's tree.
        if (exception == nullptr && e != nullptr && e->get_type() == 8)
            GUILayoutUtility::Layout();
        GUILayoutUtility::SelectLayoutCache(GUIUtility::s_OriginalID, false);
    }
    s_CurrentWindowID = previousWindow;
    s_Skin = previous;
    // The cast yields null when no skin was set before, and then there is nothing to make current
    // again.
    if (GUISkin* restored = dynamic_cast<GUISkin*>(previous))
        restored->MakeCurrent();
    if (exception != nullptr)
        script::Raise(exception);
}

Rect GUILayout::Window(int32_t id, Rect screenRect, script::Delegate* function, script::String* text,
                       GUILayoutOptions)
{
    GUIUtility::CheckOnGUI();
    GUISkin* skin = GUI::CurrentSkin();
    // The first false is forceRect: it asks for a laid-out window, the case for which
    // CallWindowDelegate opens a layout tree. GUI::Window passes true there instead.
    return GUI::DoWindow(id, screenRect, function, GUIContent::TempText(text), skin->m_window, skin, false, false);
}

void GUI::DragWindow(Rect position)
{
    GUIUtility::CheckOnGUI();
    // The id is taken before the early return, so each call asks for exactly one control id
    // whatever the event is.
    const int32_t id = GUIUtility::GetControlID(s_DragHash, int32_t(FocusType::Passive));
    Event* e = Event::get_current();
    // An s_CurrentWindowID of -1 means that no window function is running, so there is no window
    // to move.
    if (e == nullptr || s_CurrentWindowID == -1)
        return;
    // The mouse is in the window's coordinates: the grab point stays under
    // it, so each drag moves the window by the mouse's distance from it.
    const Vector2 mouse = e->get_mousePosition();
    switch (e->GetTypeForControl(id))
    {
    case 0: // mouse down
        if (position.Contains(mouse))
        {
            // Becoming the hot control ties the following drag and up events to this id. Those
            // cases test the hot control and not the position, so a drag goes on after the mouse
            // has left the drag area.
            GUIUtility::set_hotControl(id);
            s_DragGrab = mouse;
            e->Use();
        }
        break;
    case 3: // mouse drag
        if (GUIUtility::get_hotControl() == id)
        {
            Rect r = GUILayoutUtility::GetWindowRect(s_CurrentWindowID);
            // Grabbed at (10, 5) with the mouse now at (14, 5), the window moves by 4 in x and 0
            // in y. Once it has moved, the mouse is at (10, 5) in window coordinates again, which
            // is why s_DragGrab is not updated here.
            r.m_XMin += mouse.x - s_DragGrab.x;
            r.m_YMin += mouse.y - s_DragGrab.y;
            GUILayoutUtility::MoveWindow(s_CurrentWindowID, r);
            e->Use();
        }
        break;
    case 1: // mouse up
        if (GUIUtility::get_hotControl() == id)
        {
            // Control id 0 stands for no hot control, which ends the drag.
            GUIUtility::set_hotControl(0);
            e->Use();
        }
        break;
    default:
        break;
    }
}

// Builds one bit per display: {0, 2} gives 1 | 4 = 5. Indices outside 0 to 31 are skipped because
// they have no bit in the mask, so {40} alone gives 0, while an empty list gives 1, display 0.
void GUITargetAttribute::Construct(script::ArrayOf<int32_t> displays)
{
    int32_t mask = 0;
    for (int32_t i = 0; i < displays.Length(); ++i)
        if (displays[i] >= 0 && displays[i] < 32)
            mask |= int32_t(1u << uint32_t(displays[i]));
    displayMask = displays.Length() == 0 ? 1 : mask;
}

GUITargetAttribute* GUITargetAttribute::New(std::initializer_list<int32_t> displays)
{
    auto array = script::ArrayOf<int32_t>::New(int32_t(displays.size()));
    int32_t i = 0;
    for (int32_t d : displays)
        array[i++] = d;
    auto* a = script::New<GUITargetAttribute>();
    a->Construct(array);
    return a;
}

// Finds the display mask for a named method, searching from the given class up through its
// parents. The nearest class that has the method decides: if that method lacks the attribute the
// answer is -1, even when a parent's method carries one.
int32_t GUITargetAttribute::GetGUITargetAttrValue(script::Object* type, script::String* method)
{
    script::Class* klass = script::ClassFromSystemType(type);
    if (klass == nullptr || method == nullptr)
        return -1;
    char* utf8 = script::StringToCString(method);
    const std::string name = utf8 != nullptr ? utf8 : "";
    // The converted text belongs to this function; it is copied into name first and can then be
    // freed.
    std::free(utf8);
    script::Class* attribute = script::ClassOf<GUITargetAttribute>();
    for (script::Class* k = klass; k != nullptr; k = script::ClassGetParent(k))
    {
        script::Method* m = script::ClassGetMethodFromName(k, name.c_str(), -1);
        if (m == nullptr)
            continue;
        if (!script::MethodHasAttribute(m, attribute))
            return -1;
        script::Array* objects = script::MethodGetAttributeObjects(m);
        const int32_t n = objects != nullptr ? objects->Length() : 0;
        // The method may carry other attributes as well, so the cast picks out the first
        // GUITargetAttribute.
        for (int32_t i = 0; i < n; ++i)
            if (auto* a = dynamic_cast<GUITargetAttribute*>(static_cast<script::Object**>(objects->Data())[i]))
                return a->displayMask;
        return -1;
    }
    return -1;
}

void RegisterGUIWindows(script::ImageBuilder& image)
{
    constexpr uint32_t kCtor =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    image.Class<GUITargetAttribute>("ZazavEngine", "GUITargetAttribute")
        .Parent(AttributeBaseClass())
        .Field("displayMask", &GUITargetAttribute::displayMask, script::kFieldPublic)
        .Method(".ctor", &GUITargetAttribute::Construct, kCtor)
        .Method("GetGUITargetAttrValue", &GUITargetAttribute::GetGUITargetAttrValue,
                script::kMethodPrivate | script::kMethodHideBySig | script::kMethodStatic);
    // The signature has to agree with the argument array that CallWindowDelegate builds.
    image.Delegate<void(int32_t)>("ZazavEngine", "GUI/WindowFunction");
    using G = GUI;
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    constexpr uint32_t kInternal = script::kMethodPrivate | script::kMethodHideBySig | script::kMethodStatic;
    // Window is overloaded, so each registration needs a cast to select one function. DoWindow and
    // CallWindowDelegate are registered as private.
    script::ClassBuilder(script::ClassOf<GUI>())
        .Method("Window", static_cast<Rect (*)(int32_t, Rect, script::Delegate*, script::String*)>(&G::Window),
                kStatic)
        .Method("Window",
                static_cast<Rect (*)(int32_t, Rect, script::Delegate*, GUIContent*, GUIStyle*)>(&G::Window), kStatic)
        .Method("ModalWindow", &G::ModalWindow, kStatic)
        .Method("DoWindow", &G::DoWindow, kInternal)
        .Method("FocusWindow", &G::FocusWindow, kStatic)
        .Method("BringWindowToFront", &G::BringWindowToFront, kStatic)
        .Method("DragWindow", &G::DragWindow, kStatic)
        .Method("CallWindowDelegate", &G::CallWindowDelegate, kInternal);
    script::ClassBuilder(script::ClassOf<GUILayout>()).Method("Window", &GUILayout::Window, kStatic);
}
} // namespace ZazavEngine
