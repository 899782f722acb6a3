/*
 * Puts the console's and the panels' GUI interfaces on top of the engine's immediate-mode GUI.
 * Callers get one shared object for each interface and pass plain strings and rectangles, which
 * are converted to engine types on the way in. Drawing calls first check that a skin is present
 * and otherwise do nothing or return a neutral result, so the same caller code runs outside a GUI
 * pass. The one piece of state kept between calls is the console's text style, held through a GC
 * handle.
 */
#include "game/tools/EngineConsoleGui.h"

#include <algorithm>
#include <cstdlib>

#include "engine-api/Event.h"
#include "engine-api/Font.h"
#include "engine-api/GUIContent.h"
#include "engine-api/GUILayout.h"
#include "engine-api/GUISkin.h"
#include "engine-api/GUIStyle.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/TimeScreen.h"

namespace zz::game
{
namespace
{
using ZazavEngine::GUI;

// The pass's skin as it stands (GUI::get_skin raises outside a GUI pass, and
// the toolkit's suites call the overlay's OnGUI without one).
bool HasGuiSkin()
{
    // The cast gives null both for an unset skin and for an object of another type, so either case
    // counts as no skin.
    return dynamic_cast<ZazavEngine::GUISkin*>(GUI::s_Skin) != nullptr;
}

ZazavEngine::Rect ToRect(const ConsoleRect& r)
{
    return ZazavEngine::Rect{r.x, r.y, r.width, r.height};
}

// Passes the length along with the bytes, so the end of the text isn't decided by a terminator.
script::String* Managed(const std::string& text)
{
    return script::StringNewLength(text.data(), text.size());
}

class GuiOverEngine final : public IConsoleGui
{
public:
    void Box(const ConsoleRect& rect) override
    {
        if (HasSkin())
            GUI::Box(ToRect(rect), script::StringNew(""));
    }
    void Label(const ConsoleRect& rect, const std::string& text) override
    {
        if (HasSkin())
            GUI::Label(ToRect(rect), Managed(text));
    }
    void Label(const ConsoleRect& rect, const std::string& text, const ConsoleTextStyle& style) override
    {
        // Leaves before StyleFor, so no style object is created while there is no skin.
        if (!HasSkin())
            return;
        ZazavEngine::GUIStyle* s = StyleFor(style);
        GUI::Label(ToRect(rect), ZazavEngine::GUIContent::TempText(Managed(text)), s);
    }
    void SetNextControlName(const std::string& name) override { GUI::SetNextControlName(Managed(name)); }
    std::string TextField(const ConsoleRect& rect, const std::string& text) override
    {
        // Handing the input back tells the caller that nothing was edited; an empty string would
        // wipe what has been typed.
        if (!HasSkin())
            return text;
        script::String* result = GUI::TextField(ToRect(rect), Managed(text));
        // The C string is a separate buffer owned by this method: it is copied into out and then
        // freed. A null result becomes an empty string, and freeing null does nothing.
        char* utf8 = script::StringToCString(result);
        std::string out = utf8 != nullptr ? utf8 : "";
        std::free(utf8);
        return out;
    }
    void FocusControl(const std::string& name) override { GUI::FocusControl(Managed(name)); }
    int32_t EventType() override
    {
        ZazavEngine::Event* e = ZazavEngine::Event::get_current();
        // With no current event the type is -1, and the key below is 0, so callers can ask at any
        // time without a null check.
        return e != nullptr ? e->get_type() : -1;
    }
    int32_t EventKey() override
    {
        ZazavEngine::Event* e = ZazavEngine::Event::get_current();
        return e != nullptr ? e->get_keyCode() : 0;
    }

private:
    static bool HasSkin() { return HasGuiSkin(); }

    // One style for the log text, remade when the console's style changes.
    ZazavEngine::GUIStyle* StyleFor(const ConsoleTextStyle& style)
    {
        // The font is compared by handle, not by the font object behind it. Without a style handle
        // m_Last means nothing, so that test comes first.
        const bool same = m_Style != script::kNoGCHandle && style.alignment == m_Last.alignment &&
                          style.clipping == m_Last.clipping && style.fontSize == m_Last.fontSize &&
                          style.font == m_Last.font && std::equal(style.color, style.color + 4, m_Last.color);
        if (same)
            return static_cast<ZazavEngine::GUIStyle*>(script::GCHandleGetTarget(m_Style));
        // Lets go of the old style before the new one is made; otherwise each change, say from
        // size 12 to 14, would leave one more style that can't be collected.
        if (m_Style != script::kNoGCHandle)
            script::GCHandleFree(m_Style);
        auto* s = script::New<ZazavEngine::GUIStyle>();
        s->Construct();
        s->set_alignment(style.alignment);
        s->set_clipping(ZazavEngine::TextClipping(style.clipping));
        s->set_fontSize(style.fontSize);
        // Without a font handle the new style keeps the font setting it was constructed with.
        if (style.font != script::kNoGCHandle)
            s->set_font(dynamic_cast<ZazavEngine::Font*>(script::GCHandleGetTarget(style.font)));
        s->get_normal()->set_textColor(ZazavEngine::Color{style.color[0], style.color[1], style.color[2], style.color[3]});
        // The handle keeps the style alive between calls, since this object stores no other
        // reference to it. m_Last is updated along with it, so the next call compares against what
        // was really built.
        m_Style = script::GCHandleNew(s, false);
        m_Last = style;
        return s;
    }

    script::GCHandle m_Style = script::kNoGCHandle;
    ConsoleTextStyle m_Last;
};
} // namespace

// Begin and End calls make the same skin check, so a pair is either forwarded whole or skipped
// whole as long as the skin doesn't change in between.
class PanelGuiOverEngine final : public IPanelGui
{
public:
    void BeginVertical() override
    {
        if (HasSkin())
            ZazavEngine::GUILayout::BeginVertical(ZazavEngine::GUILayoutOptions());
    }
    void EndVertical() override
    {
        if (HasSkin())
            ZazavEngine::GUILayout::EndVertical();
    }
    void BeginHorizontal() override
    {
        if (HasSkin())
            ZazavEngine::GUILayout::BeginHorizontal(ZazavEngine::GUILayoutOptions());
    }
    void EndHorizontal() override
    {
        if (HasSkin())
            ZazavEngine::GUILayout::EndHorizontal();
    }
    bool Button(const std::string& caption, const LayoutOptions& options) override
    {
        // Without a skin the button counts as not pressed, so no action is set off.
        if (!HasSkin())
            return false;
        using ZazavEngine::GUILayout;
        // A negative size means unset, while 0 is a real size. The count must use the same three
        // tests as the writes below, because the list is created with exactly that many places.
        // Expand on, width -1 and height 30 give 2: expand in place 0 and height in place 1.
        const int32_t count = (options.expandWidth ? 1 : 0) + (options.fixedWidth >= 0.0f ? 1 : 0) +
                              (options.fixedHeight >= 0.0f ? 1 : 0);
        ZazavEngine::GUILayoutOptions list = ZazavEngine::GUILayoutOptions::New(count);
        int32_t at = 0;
        if (options.expandWidth)
            list[at++] = GUILayout::ExpandWidth(true);
        if (options.fixedWidth >= 0.0f)
            list[at++] = GUILayout::Width(options.fixedWidth);
        if (options.fixedHeight >= 0.0f)
            list[at++] = GUILayout::Height(options.fixedHeight);
        return GUILayout::Button(Managed(caption), list);
    }
    int32_t ScreenWidth() override { return ZazavEngine::Screen::get_width(); }
    int32_t ScreenHeight() override { return ZazavEngine::Screen::get_height(); }

private:
    static bool HasSkin() { return HasGuiSkin(); }
};

// Built on the first call and shared from then on, so callers also share the cached text style.
// The reference must not be deleted.
IConsoleGui& EngineConsoleGui()
{
    static GuiOverEngine gui;
    return gui;
}

IPanelGui& EnginePanelGui()
{
    static PanelGuiOverEngine gui;
    return gui;
}

// Takes its position from the surrounding layout group, unlike the console's labels, which are
// given a rectangle. Without a skin the text is dropped.
void DrawLayoutLabel(const std::string& text)
{
    if (HasGuiSkin())
        ZazavEngine::GUILayout::Label(Managed(text), ZazavEngine::GUILayoutOptions());
}
} // namespace zz::game
