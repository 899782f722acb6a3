#pragma once
// A drop-down choice: a click opens a list of text items in a temporary
// child (a background sprite, a highlight sprite, one label per item) beside
// the popup; a press, the pointer or the arrow keys pick one; the list closes
// when the popup loses the selection. Choosing runs the change callbacks
// with `current` set. Items may be localisation keys: the labels then show
// their texts while `value` and the callbacks keep the keys.
#include <cstdint>
#include <vector>

#include "engine-api/Color.h"
#include "engine-api/Vector2.h"
#include "engine-api/Vector3.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/EventDelegate.h"

namespace ZazavEngine
{
class Font;
class GameObject;
} // namespace ZazavEngine

namespace zz::ui
{
template <class T> class GrowableList;
class UIAtlas;
class UIFont;
class UILabel;
class UIPanel;
class UISprite;
class UIWidget;

enum class PopupPosition : int32_t
{
    Auto = 0,
    Above = 1,
    Below = 2,
};

// Where an open list's rows and sprites go: label tops from the list's top,
// and the background and highlight sizes.
struct PopupRows
{
    float lineHeight = 0;
    float fontHeight = 0;
    std::vector<float> rowY;
    float endY = 0; // below the last row and the border
    float width = 0; // the rows' width inside the borders and paddings
    int32_t backgroundWidth = 0, backgroundHeight = 0;
    int32_t highlightWidth = 0, highlightHeight = 0;
};

class UIPopupList : public UIWidgetContainer
{
public:
    static constexpr const char* kListName = "Drop-down List";
    static constexpr const char* kDefaultMessage = "OnSelectionChange";
    static constexpr const char* kValueObsolete = "Use 'value' instead";
    // clang-format off
    static constexpr const char* kSelectionChangedObsolete = "Use EventDelegate.Add(popup.onChange, YourCallback) instead, and UIPopupList.current.value to determine the state";
    // clang-format on
    static constexpr float kTweenTime = 0.15f;

    UIAtlas* atlas = nullptr;
    UIFont* bitmapFont = nullptr;
    ZazavEngine::Font* engineFont = nullptr;
    int32_t fontSize = 16;
    int32_t fontStyle = 0;
    script::String* backgroundSprite = nullptr;
    script::String* highlightSprite = nullptr;
    PopupPosition position = PopupPosition::Auto;
    script::List<script::String*>* items = nullptr;
    ZazavEngine::Vector2 padding{4, 4};
    ZazavEngine::Color textColor{1, 1, 1, 1};
    ZazavEngine::Color backgroundColor{1, 1, 1, 1};
    ZazavEngine::Color highlightColor{225.0f / 255, 200.0f / 255, 150.0f / 255, 1};
    bool isAnimated = true;
    bool isLocalized = false;
    DelegateList* onChange = nullptr;
    script::String* selectedItem = nullptr;
    UIPanel* panel = nullptr;
    ZazavEngine::GameObject* child = nullptr;
    UISprite* background = nullptr;
    UISprite* highlight = nullptr;
    UILabel* highlightedLabel = nullptr;
    GrowableList<UILabel*>* itemLabels = nullptr;
    float backgroundBorder = 0;
    ZazavEngine::GameObject* eventReceiver = nullptr;
    script::String* messageName = nullptr;
    float textScale = 0;
    UIFont* oldFont = nullptr;
    UILabel* textLabel = nullptr;
    script::Delegate* selectionChanged = nullptr;
    script::Delegate* get_selectionChanged() const { return selectionChanged; }
    void set_selectionChanged(script::Delegate* value) { selectionChanged = value; }
    bool usesEngineFont = false;

    static inline UIPopupList* current = nullptr;
    // The localisation service: a key's display text (the game installs it).
    static inline script::String* (*localize)(script::String* key) = nullptr;
    // Plays the popup's click sounds (each sound component on it whose
    // trigger is a click, at its clip and volume, pitch 1); installed by the
    // sound components, nothing without them.
    static inline void (*playClickSounds)(UIPopupList* popup) = nullptr;

    void Construct();
    script::String* get_value() const { return selectedItem; }
    void set_value(script::String* value);
    void set_value(const char* value) { set_value(value != nullptr ? script::StringNew(value) : nullptr); }
    void AddItem(const char* item);
    bool isOpen() const;
    bool isValid() const;
    int32_t activeFontSize() const;
    float activeFontScale() const;
    // The engine font when set, else the bitmap font, else the older font field.
    ZazavEngine::Object* get_anyFont() const;
    void set_anyFont(ZazavEngine::Object* value);
    bool get_handleEvents();
    void set_handleEvents(bool value);
    void TriggerCallbacks();
    void Highlight(UILabel* label, bool instant);
    void Select(UILabel* label, bool instant);
    void OnItemHover(ZazavEngine::GameObject* go, bool over);
    void OnItemPress(ZazavEngine::GameObject* go, bool pressed);
    void OnKey(int32_t key);
    void OnSelect(bool selected);
    void OnClick();
    void OnLocalize();
    void OnEnable();
    void Start();
    void Close();
    // Whether the popup sits in the lower half of its event camera's view (Auto opens above then).
    bool InLowerHalf();
    static bool OpensAbove(PopupPosition position, bool inLowerHalf)
    {
        return position == PopupPosition::Above || (position == PopupPosition::Auto && inLowerHalf);
    }
    // The rows of `count` items: fontHeight is the pixel size times the active
    // size, scale the active font scale; widestLabel the widest printed label,
    // boundsWidth the popup's own width; hlBorder the highlight sprite's left
    // and top borders at the atlas's pixel size.
    static PopupRows PlanRows(int32_t count, ZazavEngine::Vector2 border, ZazavEngine::Vector2 padding,
                              float fontHeight, float scale, float widestLabel, float boundsWidth,
                              ZazavEngine::Vector2 hlBorder, float atlasPixelSize);

    static void Register(script::ImageBuilder& image);

private:
    ZazavEngine::Vector2 HighlightBorders();
    void Animate(UIWidget* w, bool above, float bottom);
    void AnimateColor(UIWidget* w);
    void AnimatePosition(UIWidget* w, bool above, float bottom);
    void AnimateScale(UIWidget* w, bool above, float bottom);
};

// Keeps a popup list's value or a toggle's state in the player preferences.
class UISavedOption : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kKeyPrefix = "Saved Option: ";
    script::String* keyName = nullptr;
    UIPopupList* popupList = nullptr;
    class UIToggle* toggle = nullptr;

    script::String* key();
    void Awake();
    void OnEnable();
    void OnDisable();
    void SaveSelection();
    void SaveState();
    static void Register(script::ImageBuilder& image);
};
} // namespace zz::ui
