#pragma once

// ZazavEngine.GUISkin: a scriptable asset bundling a font, twenty built-in
// styles, any number of custom styles and the text-editing settings, with a
// table from style name (compared without regard to case) to style. The
// controls read box, button, toggle, label and textField; the other fifteen
// slots are filled, named and entered like them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine-api/GUIStyle.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/ScriptableObject.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class GUISkin : public ScriptableObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    enum
    {
        kBuiltinCount = 20,
    };
    // The fixed key of each built-in slot, slot 1 first.
    static const char* const kBuiltinKeys[kBuiltinCount];

    void Construct();
    void OnEnable() { Apply(); }

    Font* get_font() { return m_Font; }
    void set_font(Font* font);
    // Slot 1 to 20.
    GUIStyle* GetBuiltin(int32_t slot) { return BuiltinField(slot); }
    void SetBuiltin(int32_t slot, GUIStyle* style);
    GUIStyle* get_box() { return m_box; }
    void set_box(GUIStyle* s) { SetBuiltin(1, s); }
    GUIStyle* get_button() { return m_button; }
    void set_button(GUIStyle* s) { SetBuiltin(2, s); }
    GUIStyle* get_toggle() { return m_toggle; }
    void set_toggle(GUIStyle* s) { SetBuiltin(3, s); }
    GUIStyle* get_label() { return m_label; }
    void set_label(GUIStyle* s) { SetBuiltin(4, s); }
    GUIStyle* get_textField() { return m_textField; }
    void set_textField(GUIStyle* s) { SetBuiltin(5, s); }
    script::ArrayOf<GUIStyle*> get_customStyles() { return m_CustomStyles; }
    void set_customStyles(script::ArrayOf<GUIStyle*> styles);
    GUISettings* get_settings() { return m_Settings; }

    // A plain log without custom styles; the name table rebuilt either way.
    void Apply();
    void BuildStyleCache();
    // Null when absent (or when this skin was destroyed: logged).
    GUIStyle* FindStyle(script::String* styleName);
    // The error style, with a warning, when absent.
    GUIStyle* GetStyle(script::String* styleName);
    void MakeCurrent();
    // The table's styles in table order.
    script::ArrayOf<GUIStyle*> GetStyles();

    // Enumerates the table's styles as they stood when it was made.
    class Enumerator : public script::Object
    {
    public:
        script::ArrayOf<GUIStyle*> styles;
        int32_t currentIndex = -1;

        script::Object* get_Current();
        bool MoveNext() { return ++currentIndex < styles.Length(); }
        void Reset() { currentIndex = -1; }
    };
    Enumerator* GetEnumerator();

    static GUISkin* get_current() { return s_Current; }
    static GUIStyle* get_error();
    static void ClearStatics()
    {
        s_Current = nullptr;
        s_Error = nullptr;
    }

    Font* m_Font = nullptr;
    GUIStyle* m_box = nullptr;
    GUIStyle* m_button = nullptr;
    GUIStyle* m_toggle = nullptr;
    GUIStyle* m_label = nullptr;
    GUIStyle* m_textField = nullptr;
    GUIStyle* m_textArea = nullptr;
    GUIStyle* m_window = nullptr;
    GUIStyle* m_horizontalSlider = nullptr;
    GUIStyle* m_horizontalSliderThumb = nullptr;
    GUIStyle* m_verticalSlider = nullptr;
    GUIStyle* m_verticalSliderThumb = nullptr;
    GUIStyle* m_horizontalScrollbar = nullptr;
    GUIStyle* m_horizontalScrollbarThumb = nullptr;
    GUIStyle* m_horizontalScrollbarLeftButton = nullptr;
    GUIStyle* m_horizontalScrollbarRightButton = nullptr;
    GUIStyle* m_verticalScrollbar = nullptr;
    GUIStyle* m_verticalScrollbarThumb = nullptr;
    GUIStyle* m_verticalScrollbarUpButton = nullptr;
    GUIStyle* m_verticalScrollbarDownButton = nullptr;
    GUIStyle* m_ScrollView = nullptr;
    script::ArrayOf<GUIStyle*> m_CustomStyles;
    GUISettings* m_Settings = nullptr;

    GUIStyle*& BuiltinField(int32_t slot);

    // The name table: keys lower-cased (an ordinal match without regard to
    // case), in insertion order; a key entered again keeps its place.
    struct Entry
    {
        std::u16string key;
        GUIStyle* style;
    };
    std::vector<Entry> m_Styles;
    bool m_StylesBuilt = false;
    // The table's styles as a managed array the collector sees (the vector
    // above is C++ only).
    script::ArrayOf<GUIStyle*> m_StyleRoots;

    static inline GUISkin* s_Current = nullptr;
    static inline GUIStyle* s_Error = nullptr;
    static inline script::Delegate* m_SkinChanged = nullptr;
};

void RegisterGUISkin(script::ImageBuilder& image);
} // namespace ZazavEngine
