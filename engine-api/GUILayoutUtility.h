#pragma once

// The immediate-mode GUI's automatic layout. During the layout event every
// request records an entry (a size range, stretch factors, the style's
// margins) in a tree of groups and gets a placeholder; at the end of that
// event the tree is measured (widths, then heights) and placed; every later
// event of the frame makes the same requests in the same order and takes
// each entry's rectangle in turn.

#include <cstdint>

#include "engine-api/GUIContent.h"
#include "engine-api/GUIStyle.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/Rect.h"
#include "platform/scriptruntime/ScriptDictionary.h"
#include "platform/scriptruntime/ScriptList.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
// One size hint of a layout request.
class GUILayoutOption : public script::Object
{
public:
    enum Type : int32_t
    {
        fixedWidth = 0,
        fixedHeight = 1,
        minWidth = 2,
        maxWidth = 3,
        minHeight = 4,
        maxHeight = 5,
        stretchWidth = 6,
        stretchHeight = 7,
        alignStart = 8,
        alignMiddle = 9,
        alignEnd = 10,
        alignJustify = 11,
        equalSize = 12,
        spacing = 13,
    };
    void Construct(int32_t optionType, script::Object* optionValue)
    {
        type = optionType;
        value = optionValue;
    }
    static GUILayoutOption* New(int32_t optionType, script::Object* optionValue);
    static GUILayoutOption* Float(int32_t optionType, float v);
    static GUILayoutOption* Int(int32_t optionType, int32_t v);
    // The boxed value; the wrong boxed type is the runtime's invalid cast.
    float FloatValue() const;
    int32_t IntValue() const;

    int32_t type = 0;
    script::Object* value = nullptr;
};

using GUILayoutOptions = script::ArrayOf<GUILayoutOption*>;

class GUILayoutEntry : public script::Object
{
public:
    void Construct(float minW, float maxW, float minH, float maxH, GUIStyle* entryStyle);
    // No null replacement here: a null style with options is a null reference.
    void ConstructWithOptions(float minW, float maxW, float minH, float maxH, GUIStyle* entryStyle,
                              GUILayoutOptions options);

    virtual RectOffset* get_margin() { return m_Style->get_margin(); }
    virtual void CalcWidth() {}
    virtual void CalcHeight() {}
    virtual void SetHorizontal(float x, float width);
    virtual void SetVertical(float y, float height);
    virtual void ApplyStyleSettings(GUIStyle* entryStyle);
    virtual void ApplyOptions(GUILayoutOptions options);
    script::String* ToString() override;

    GUIStyle* get_style() { return m_Style; }
    void set_style(GUIStyle* entryStyle)
    {
        m_Style = entryStyle;
        ApplyStyleSettings(entryStyle);
    }

    float minWidth = 0, maxWidth = 0, minHeight = 0, maxHeight = 0;
    Rect rect{0, 0, 0, 0};
    int32_t stretchWidth = 0, stretchHeight = 0;
    GUIStyle* m_Style = nullptr;
    // Waiting in the layout utility's spares for the next layout event.
    bool m_Spare = false;

    static inline Rect kDummyRect{0, 0, 1, 1};
    static inline int32_t s_Indent = 0;

protected:
    // The one line of the text form, without line break.
    std::u16string EntryLine();
};

class GUILayoutGroup : public GUILayoutEntry
{
public:
    void Construct();
    // A spent group made new again: its lists and margin kept, emptied.
    void Reconstruct();

    RectOffset* get_margin() override { return margin; }
    void CalcWidth() override;
    void CalcHeight() override;
    void SetHorizontal(float x, float width) override;
    void SetVertical(float y, float height) override;
    void ApplyStyleSettings(GUIStyle* groupStyle) override;
    void ApplyOptions(GUILayoutOptions options) override;
    script::String* ToString() override;

    void Add(GUILayoutEntry* entry) { entries->Add(entry); }
    void ResetCursor() { cursor = 0; }
    // The next child; past the last one an argument error with the position,
    // the entry count and the raw event type.
    GUILayoutEntry* GetNext();

    script::List<GUILayoutEntry*>* entries = nullptr;
    bool isVertical = true;
    bool resetCoords = false;
    float spacing = 0;
    int32_t windowID = -1;
    int32_t cursor = 0;
    int32_t stretchableCountX = 100, stretchableCountY = 100;
    bool heightOptionGiven = false, widthOptionGiven = false;
    float childMinWidth = 100, childMaxWidth = 100, childMinHeight = 100, childMaxHeight = 100;
    RectOffset* margin = nullptr;

private:
    // Every field but the lists and the margin, as a new group has them.
    void ResetGroupFields();
};

// Content whose height depends on its width (wrapped text).
class GUIWordWrapSizer : public GUILayoutEntry
{
public:
    void Construct(GUIStyle* entryStyle, GUIContent* content, GUILayoutOptions options);
    void CalcWidth() override;
    void CalcHeight() override;

    GUIContent* m_Content = nullptr;
    float forcedMinHeight = 0, forcedMaxHeight = 0;
};

// A grid of equal buttons.
class GUIGridSizer : public GUILayoutEntry
{
public:
    void Construct(script::ArrayOf<GUIContent*> contents, int32_t columns, GUIStyle* buttonStyle,
                   GUILayoutOptions options);
    static Rect GetRect(script::ArrayOf<GUIContent*> contents, int32_t columns, GUIStyle* buttonStyle,
                        GUILayoutOptions options);
    int32_t get_rows() const { return xCount > 0 ? m_Count / xCount + (m_Count % xCount != 0 ? 1 : 0) : 0; }

    int32_t m_Count = 0, xCount = 0;
    float minButtonWidth = -1, maxButtonWidth = -1, minButtonHeight = -1, maxButtonHeight = -1;
};

#define ZZ_GUILAYOUTUTILITY_INTERNAL_CALLS(ICALL)                                                                      \
    ICALL(s_INTERNAL_CALL_Internal_GetWindowRect,                                                                      \
          "ZazavEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,ZazavEngine.Rect&)",        \
          void(int32_t, Rect*))                                                                                        \
    ICALL(s_INTERNAL_CALL_Internal_MoveWindow,                                                                         \
          "ZazavEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,ZazavEngine.Rect&)",           \
          void(int32_t, Rect*))

class GUILayoutUtility : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_GUILAYOUTUTILITY_INTERNAL_CALLS)

    // The window's rect on the current display, (0, 0, 0, 0) without one.
    static Rect GetWindowRect(int32_t windowID)
    {
        Rect r{0.0f, 0.0f, 0.0f, 0.0f};
        s_INTERNAL_CALL_Internal_GetWindowRect(windowID, &r);
        return r;
    }
    static void MoveWindow(int32_t windowID, Rect rect) { s_INTERNAL_CALL_Internal_MoveWindow(windowID, &rect); }
    // The layout state of one owner (a component or a window).
    class LayoutCache : public script::Object
    {
    public:
        void Construct();
        GUILayoutGroup* topLevel = nullptr;
        script::List<GUILayoutGroup*>* layoutGroups = nullptr; // the open groups, innermost last
        GUILayoutGroup* windows = nullptr;
    };

    static LayoutCache* SelectLayoutCache(int32_t instanceID, bool isWindow);
    static void Begin(int32_t instanceID);
    static void BeginWindow(int32_t windowID, GUIStyle* windowStyle, GUILayoutOptions options);
    static void Layout();
    static void LayoutToScreen();
    static GUILayoutGroup* BeginLayoutGroup(GUIStyle* groupStyle, GUILayoutOptions options);
    static void EndLayoutGroup();
    static GUILayoutGroup* BeginLayoutArea(GUIStyle* areaStyle);
    static Rect GetRect(GUIContent* content, GUIStyle* entryStyle, GUILayoutOptions options);
    static Rect GetRect(float width, float height, GUIStyle* entryStyle, GUILayoutOptions options);
    static Rect DoGetRect(GUIContent* content, GUIStyle* entryStyle, GUILayoutOptions options);
    static Rect DoGetRect(float minW, float maxW, float minH, float maxH, GUIStyle* entryStyle,
                          GUILayoutOptions options);
    // A rectangle for a range of sizes (the size form's general case).
    static Rect GetRect(float minW, float maxW, float minH, float maxH, GUIStyle* entryStyle,
                        GUILayoutOptions options)
    {
        return DoGetRect(minW, maxW, minH, maxH, entryStyle, options);
    }
    static Rect GetLastRect();
    static GUIStyle* get_spaceStyle();

    static void LayoutSingleGroup(GUILayoutGroup* group);
    static void LayoutFreeGroups(GUILayoutGroup* group);
    // Forgets the layouts of owners no longer alive (`isAlive` of an id).
    static void RemoveLayoutsOf(bool (*isAlive)(int32_t instanceID));
    static int32_t StoredLayoutCount() { return s_StoredLayouts != nullptr ? s_StoredLayouts->get_Count() : 0; }

    static inline script::Dictionary<int32_t, LayoutCache*>* s_StoredLayouts = nullptr;
    static inline script::Dictionary<int32_t, LayoutCache*>* s_StoredWindows = nullptr;
    static inline LayoutCache* s_Current = nullptr;
    static inline GUIStyle* s_SpaceStyle = nullptr;
    // The entries of spent layout trees, by class, handed out again by the
    // next layout events: a steady GUI builds its trees without allocating.
    static inline script::List<GUILayoutEntry*>* s_SpareGroups = nullptr;
    static inline script::List<GUILayoutEntry*>* s_SpareEntries = nullptr;
    static inline script::List<GUILayoutEntry*>* s_SpareSizers = nullptr;
    static void StaticConstruct();
};

// The layout classes; after the styles, whose types they use.
void RegisterGUILayoutClasses(script::ImageBuilder& image);
} // namespace ZazavEngine
