// Index: value and callbacks; fonts and flags; opening; highlight, select
// and keys; closing and tweens; the saved option; registration.
#include "ui-toolkit/UIPopupList.h"

#include <algorithm>
#include <cmath>

#include "engine-api/Application.h"
#include "engine-api/Bounds.h"
#include "engine-api/Camera.h"
#include "engine-api/Font.h"
#include "engine-api/GameObject.h"
#include "engine-api/MathUtil.h"
#include "engine-api/Physics.h"
#include "engine-api/PlayerPrefs.h"
#include "engine-api/TextGenerator.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIEventListener.h"
#include "ui-toolkit/UIFont.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UIToggle.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
bool Alive(ZazavEngine::Object* o) { return ZazavEngine::Object::op_Implicit(o); }
bool Empty(script::String* s) { return s == nullptr || script::StringLength(s) == 0; }

// Looks the method up by name with exactly two parameters on the target's class. A missing method
// or a null delegate class gives null, and the listener then has no callback, so a renamed handler
// must be renamed in Register and in OnClick together.
script::Delegate* ListenerCallback(script::Class* delegateClass, script::Object* target, const char* method)
{
    script::Method* m = script::ClassGetMethodFromName(script::ObjectGetClass(target), method, 2);
    return m != nullptr && delegateClass != nullptr ? script::DelegateCreate(delegateClass, target, m) : nullptr;
}
} // namespace

void UIPopupList::Construct()
{
    items = script::List<script::String*>::New();
    onChange = DelegateList::New();
    itemLabels = GrowableList<UILabel*>::New();
    messageName = script::StringNew(kDefaultMessage);
}

// ---- value and callbacks ----

void UIPopupList::set_value(script::String* value)
{
    // Stored before the callbacks run, so they read the new value through current. A null value
    // clears the selection without telling anyone.
    selectedItem = value;
    // Also when it did not change: setting the same value runs the callbacks again.
    if (value != nullptr)
        TriggerCallbacks();
}

void UIPopupList::AddItem(const char* item)
{
    if (items == nullptr)
        items = script::List<script::String*>::New();
    items->Add(script::StringNew(item));
}

// Tells listeners of the selection in a fixed order: the selectionChanged delegate first, then
// either the onChange list or, when that holds nothing valid, the message to eventReceiver. The
// static current points at this list just for that time, which is how SaveSelection finds the
// value.
void UIPopupList::TriggerCallbacks()
{
    current = this;
    if (selectionChanged != nullptr)
    {
        void* args[] = {selectedItem};
        script::Object* exception = nullptr;
        script::DelegateInvoke(selectionChanged, args, &exception);
    }
    if (EventDelegate::IsValid(onChange))
        EventDelegate::Execute(onChange);
    else if (Alive(eventReceiver) && !Empty(messageName))
        eventReceiver->SendMessage(messageName, selectedItem, SendMessageOptions::DontRequireReceiver);
    current = nullptr;
}

// ---- fonts and flags ----

bool UIPopupList::isOpen() const { return child != nullptr && Alive(child); }

bool UIPopupList::isValid() const { return Alive(bitmapFont) || Alive(engineFont); }

// An engine font is drawn at the wanted size directly. A bitmap font keeps its own default size
// and activeFontScale makes up the difference: fontSize 24 on a font of 16 gives size 16 and scale
// 1.5.
int32_t UIPopupList::activeFontSize() const
{
    if (Alive(engineFont) || !Alive(bitmapFont))
        return fontSize;
    return bitmapFont->get_defaultSize();
}

float UIPopupList::activeFontScale() const
{
    if (Alive(engineFont) || !Alive(bitmapFont))
        return 1.0f;
    const int32_t size = bitmapFont->get_defaultSize();
    // A font that reports size 0 would divide by zero, so it counts as unscaled.
    return size > 0 ? float(fontSize) / float(size) : 1.0f;
}

// The list handles events itself while its own collider is missing or disabled. With a collider
// this is therefore true while open and false while closed, and OnKey relies on it.
bool UIPopupList::get_handleEvents()
{
    auto* c = GetComponent<Collider>();
    return !Alive(c) || !c->get_enabled();
}

void UIPopupList::set_handleEvents(bool value)
{
    auto* c = GetComponent<Collider>();
    if (Alive(c))
        c->set_enabled(!value);
}

// ---- opening ----

bool UIPopupList::InLowerHalf()
{
    UICamera* cam = UICamera::CameraForLayer(get_gameObject()->get_layer());
    Camera* c = Alive(cam) ? cam->renderCamera() : nullptr;
    // Without a camera for the layer the list counts as being in the upper half, and so does a
    // position at exactly 0.5.
    if (!Alive(c))
        return false;
    return c->WorldToViewportPoint(get_transform()->get_position()).y < 0.5f;
}

Vector2 UIPopupList::HighlightBorders()
{
    UISpriteRecord* r = Alive(highlight) ? highlight->ResolveSprite() : nullptr;
    return r != nullptr ? Vector2{float(r->borderLeft), float(r->borderTop)} : Vector2{0, 0};
}

// Opens the list, or closes it when it is already open, so a second click acts as a toggle. The
// list is built as a child object with a background, a highlight and one label per item; sizes can
// be settled only after the labels have been measured, and the opening tweens start last because
// they take the finished layout as their goal.
void UIPopupList::OnClick()
{
    if (!get_enabled() || !get_gameObject()->get_activeInHierarchy() || isOpen() || !Alive(atlas) || !isValid() ||
        items == nullptr || items->get_Count() == 0)
    {
        Close();
        return;
    }
    if (itemLabels == nullptr)
        itemLabels = GrowableList<UILabel*>::New();
    itemLabels->Clear();
    if (!Alive(panel))
        panel = UIPanel::FindPanelFor(get_transform(), false, -1);
    if (!Alive(panel))
        return;
    // Disables the list's own collider. It comes after the panel check, so that returning without
    // a panel leaves the collider as it was.
    set_handleEvents(true);
    Transform* t = get_transform();
    Transform* parent = t->get_parent();
    // Measured relative to the parent because the child is moved under that same parent below,
    // which lets the bounds serve as its local position.
    const Bounds bounds = KiteMath::CalculateRelativeWidgetBounds(Alive(parent) ? parent : t, t);

    child = KiteTools::AddChild(get_gameObject());
    if (!Alive(child))
        return;
    child->set_name(script::StringNew(kListName));
    child->set_layer(get_gameObject()->get_layer());
    Transform* ct = child->get_transform();
    // The parent is set first, since the local position, rotation and scale that follow are
    // relative to it.
    ct->set_parent(parent);
    ct->set_localPosition(bounds.get_min());
    ct->set_localRotation(Quaternion::get_identity());
    ct->set_localScale(Vector3{1, 1, 1});

    auto addSprite = [&](script::String* name) -> UISprite* {
        GameObject* go = KiteTools::AddChild(child);
        if (!Alive(go))
            return nullptr;
        auto* s = go->AddComponent<UISprite>();
        s->Construct();
        s->set_atlas(atlas);
        s->set_spriteName(name);
        s->set_type(SpriteType::Sliced);
        // A top-left pivot makes rows run downward into negative y, which PlanRows assumes.
        s->set_pivotRaw(PivotPoint::TopLeft);
        return s;
    };
    background = addSprite(backgroundSprite);
    if (!Alive(background))
        return;
    // Drawing order is built upward from the panel's next depth: with the background at 10, the
    // highlight is at 11 and the labels at 12.
    background->set_depth(KiteTools::CalculateNextDepth(panel->get_gameObject()));
    background->set_color(backgroundColor);
    const Vector4 border = background->borderSize();
    backgroundBorder = border.y;
    // Raised by the top border, so that the area inside the border starts at the child's y of 0,
    // where PlanRows starts counting.
    background->get_transform()->set_localPosition(Vector3{0, border.y, 0});
    highlight = addSprite(highlightSprite);
    if (!Alive(highlight))
        return;
    highlight->set_depth(background->get_depth() + 1);
    highlight->set_color(highlightColor);
    if (highlight->ResolveSprite() == nullptr)
        return; // half-built until closed
    const Vector2 hl = HighlightBorders();

    const float pixel = Alive(bitmapFont) ? bitmapFont->get_pixelSize() : 1.0f;
    const float scale = activeFontScale();
    const float fontHeight = pixel * float(activeFontSize());
    const int32_t labelSize = Alive(bitmapFont) ? bitmapFont->get_defaultSize() : fontSize;
    const float inset = border.x + padding.x;
    // This first plan is used for the row positions and line height, which do not depend on the
    // label width; 0 stands in until the labels are measured.
    PopupRows rows = PlanRows(items->get_Count(), Vector2{border.x, border.y}, padding, fontHeight, scale, 0,
                              bounds.get_size().x, hl, atlas->get_pixelSize());
    float widest = 0;
    for (int32_t i = 0; i < items->get_Count(); ++i)
    {
        script::String* s = items->get_Item(i);
        GameObject* go = KiteTools::AddChild(child);
        if (!Alive(go))
            break;
        auto* label = go->AddComponent<UILabel>();
        label->Construct();
        label->set_pivotRaw(PivotPoint::TopLeft);
        label->set_bitmapFont(bitmapFont);
        if (Alive(engineFont))
            label->set_engineFont(engineFont);
        label->set_fontSize(labelSize);
        label->set_fontStyle(fontStyle);
        label->set_depth(highlight->get_depth() + 1);
        label->set_text(isLocalized && localize != nullptr ? localize(s) : s);
        label->set_color(textColor);
        go->get_transform()->set_localPosition(Vector3{inset, rows.rowY[size_t(i)], -1});
        label->set_overflowMethod(LabelOverflow::ResizeToText);
        label->SnapToPixels();
        if (scale != 1.0f)
            go->get_transform()->set_localScale(Vector3{scale, scale, scale});
        widest = std::max(widest, label->get_textSize().x);
        UIEventListener* listener = UIEventListener::Get(go);
        listener->onHover = ListenerCallback(UIEventListener::s_BoolDelegate, this, "OnItemHover");
        listener->onPress = ListenerCallback(UIEventListener::s_BoolDelegate, this, "OnItemPress");
        // Holds the item as stored, not its translation, so Select passes on a value that stays
        // the same in each language.
        listener->parameter = s;
        // Must happen before Animate gives the label a position tween, because Highlight ignores a
        // label that is still moving. When equal items occur, the last one ends up highlighted.
        if (selectedItem != nullptr && s != nullptr && SameOrdinal(s, selectedItem))
            Highlight(label, true);
        itemLabels->Add(label);
    }
    // Planned again with the widest label known, now for the widths, the heights and the end
    // position.
    rows = PlanRows(items->get_Count(), Vector2{border.x, border.y}, padding, fontHeight, scale, widest,
                    bounds.get_size().x, hl, atlas->get_pixelSize());
    const float lineHeight = rows.lineHeight;
    const float y = rows.endY;
    for (int32_t i = 0; i < itemLabels->size; ++i)
    {
        UILabel* label = itemLabels->buffer[i];
        BoxCollider* box = KiteTools::AddWidgetCollider(label->get_gameObject());
        if (!Alive(box))
            continue;
        const Vector3 c = box->get_center();
        // The box lies in the label's scaled space, so sizes are divided by the scale: a width of
        // 150 at scale 1.5 becomes 100. Its height is the full row step including the padding,
        // which makes neighbouring boxes meet without a gap.
        box->set_center(Vector3{rows.width / scale / 2, -fontHeight / 2, c.z});
        box->set_size(Vector3{rows.width / scale, (lineHeight + padding.y) / scale, 1});
    }
    background->set_width(rows.backgroundWidth);
    background->set_height(rows.backgroundHeight);
    highlight->set_width(rows.highlightWidth);
    highlight->set_height(rows.highlightHeight);

    // The screen half is looked up for Auto alone; a fixed position needs no camera.
    const bool above = OpensAbove(position, position == PopupPosition::Auto && InLowerHalf());
    if (isAnimated)
    {
        // The y of the last line's start, less the border, from which rows slide up when the list
        // opens above. With an end of -82 and lines of 20 it is -62.
        const float bottom = y + lineHeight;
        Animate(highlight, above, bottom);
        for (int32_t i = 0; i < itemLabels->size; ++i)
            Animate(itemLabels->buffer[i], above, bottom);
        AnimateColor(background);
        // Needs the final height set above, since the starting scale is a fraction of it.
        AnimateScale(background, above, bottom);
    }
    if (above)
    {
        const Vector3 mn = bounds.get_min(), mx = bounds.get_max();
        // Lifts the list so that its lower border overlaps the top of the widget. With the top at
        // 30, y at -82 and a border of 6 the child sits at 106; the background then spans 112 down
        // to 24, which is 30 less the border.
        ct->set_localPosition(Vector3{mn.x, mx.y - y - border.y, mn.z});
    }
}

// Works out the layout from numbers alone, without touching a widget. Three rows with line height
// 20, padding 4 and border 6 start at -4, -28 and -52; the step after the last gives -76, and the
// border brings the end to -82.
PopupRows UIPopupList::PlanRows(int32_t count, Vector2 border, Vector2 padding, float fontHeight, float scale,
                                float widestLabel, float boundsWidth, Vector2 hlBorder, float atlasPixelSize)
{
    PopupRows rows;
    rows.fontHeight = fontHeight;
    rows.lineHeight = scale * fontHeight;
    const float inset = border.x + padding.x;
    float y = -padding.y;
    for (int32_t i = 0; i < count; ++i)
    {
        rows.rowY.push_back(y);
        y -= rows.lineHeight + padding.y;
    }
    // The list is at least as wide as the widget it opens from. With bounds of 200, scale 1 and an
    // inset of 10 the inner width is 180 unless a label is wider, and adding both insets gives a
    // background of 200 again.
    rows.width = std::max(widestLabel, scale * boundsWidth - 2 * inset);
    y -= border.y;
    rows.endY = y;
    rows.backgroundWidth = MathUtil::RoundToInt(rows.width + 2 * inset);
    // Counts from the raised top edge, so a border of 6 and an end of -82 make 88.
    rows.backgroundHeight = MathUtil::RoundToInt(border.y - y);
    // Doubled because the highlight sticks out on both sides of the row. The left and top borders
    // are used for the opposite sides as well.
    const float atlasScale = 2 * atlasPixelSize;
    rows.highlightWidth = MathUtil::RoundToInt(rows.width + hlBorder.x * atlasScale);
    rows.highlightHeight = MathUtil::RoundToInt(rows.lineHeight + hlBorder.y * atlasScale);
    return rows;
}

// ---- highlight, select and keys ----

void UIPopupList::Highlight(UILabel* label, bool instant)
{
    if (!Alive(highlight) || !Alive(label))
        return;
    auto* tp = label->GetComponent<TweenPosition>();
    // A label in motion has a passing position, and the highlight would be placed where the row
    // does not stay.
    if (Alive(tp) && tp->get_enabled())
        return; // still animating in
    // Remembered before the sprite check, so the keys can still step through the rows when the
    // highlight has no sprite.
    highlightedLabel = label;
    if (highlight->ResolveSprite() == nullptr)
        return;
    const Vector2 hl = HighlightBorders();
    const float p = atlas->get_pixelSize();
    const Vector3 at = label->get_transform()->get_localPosition();
    // Shifted out by the border so that the sprite's inner area covers the row, and one unit off
    // in z. A label at (10, -28, -1) with borders of 4 and pixel size 1 gives (6, -24, 0).
    const Vector3 target{at.x - hl.x * p, at.y + hl.y * p, at.z + 1};
    if (instant || !isAnimated)
        highlight->get_transform()->set_localPosition(target);
    else if (TweenPosition* tw = TweenPosition::Begin(highlight->get_gameObject(), 0.1f, target); Alive(tw))
        tw->method = TweenMethod::EaseOut;
}

// Moves the highlight, then takes the value from the row's listener and runs the callbacks through
// set_value. A parameter that is not a string clears the selection without callbacks. The list
// stays open; closing is left to the other handlers.
void UIPopupList::Select(UILabel* label, bool instant)
{
    Highlight(label, instant);
    UIEventListener* listener = Alive(label) ? label->GetComponent<UIEventListener>() : nullptr;
    script::Object* p = Alive(listener) ? listener->parameter : nullptr;
    if (auto* text = dynamic_cast<script::String*>(p))
        set_value(text);
    else
        selectedItem = nullptr;
    if (playClickSounds != nullptr)
        playClickSounds(this);
}

// The engine font wins over the bitmap font, as in activeFontSize, and the older field is the last
// resort.
ZazavEngine::Object* UIPopupList::get_anyFont() const
{
    if (Alive(engineFont))
        return engineFont;
    if (Alive(bitmapFont))
        return bitmapFont;
    return oldFont;
}

void UIPopupList::set_anyFont(ZazavEngine::Object* value)
{
    // Null is ignored, so this setter cannot remove a font. An object of another type changes
    // nothing either.
    if (value == nullptr)
        return;
    if (script::ObjectIsInstance(value, script::ClassOf<Font>()))
    {
        engineFont = static_cast<Font*>(value);
        // The other two fields are dropped, so that get_anyFont returns what was just set.
        bitmapFont = nullptr;
        oldFont = nullptr;
    }
    else if (script::ObjectIsInstance(value, script::ClassOf<UIFont>()))
    {
        bitmapFont = static_cast<UIFont*>(value);
        engineFont = nullptr;
        oldFont = nullptr;
    }
}

void UIPopupList::OnItemHover(GameObject* go, bool over)
{
    // Leaving a row keeps its highlight, which gives the keys a row to start from.
    if (over && Alive(go))
        Highlight(go->GetComponent<UILabel>(), false);
}

void UIPopupList::OnItemPress(GameObject* go, bool pressed)
{
    // The choice is made on the press itself, not on the release.
    if (pressed && Alive(go))
        Select(go->GetComponent<UILabel>(), true);
}

void UIPopupList::OnKey(int32_t key)
{
    if (!get_enabled() || !get_gameObject()->get_activeInHierarchy() || !get_handleEvents() || itemLabels == nullptr)
        return;
    // Stays -1 when no row is highlighted. Key 274 then selects row 0 through i + 1, while key 273
    // does nothing; neither wraps around at the ends.
    int32_t i = -1;
    for (int32_t k = 0; k < itemLabels->size; ++k)
        if (itemLabels->buffer[k] == highlightedLabel)
            i = k;
    if (key == 27)
        Close();
    else if (key == 274 && i + 1 < itemLabels->size)
        Select(itemLabels->buffer[i + 1], false);
    else if (key == 273 && i > 0)
        Select(itemLabels->buffer[i - 1], false);
}

void UIPopupList::OnSelect(bool selected)
{
    if (!selected)
        Close();
}

void UIPopupList::OnLocalize()
{
    // The selected value is unchanged; the callbacks run again so that listeners can show its text
    // in the new language.
    if (isLocalized)
        TriggerCallbacks();
}

// Converts the older fields to the present ones and clears them, so a later enable finds nothing
// left to convert. The order matters: the old font must become bitmapFont before textScale reads
// its size, and a dynamic bitmap font is given up only after that.
void UIPopupList::OnEnable()
{
    if (EventDelegate::IsValid(onChange))
    {
        eventReceiver = nullptr;
        messageName = nullptr;
    }
    if (Alive(oldFont))
    {
        // A dynamic old font replaces the engine font, while a fixed one is taken just when no
        // bitmap font is set. The old field is cleared in both cases.
        if (oldFont->isDynamic())
        {
            engineFont = oldFont->get_dynamicFont();
            fontStyle = oldFont->get_dynamicFontStyle();
            usesEngineFont = true;
        }
        else if (!Alive(bitmapFont))
        {
            bitmapFont = oldFont;
            usesEngineFont = false;
        }
        oldFont = nullptr;
    }
    if (textScale != 0)
    {
        // A relative scale becomes an absolute size: 1.5 on a bitmap font of 16 gives 24. Without
        // a bitmap font the size becomes 16 whatever the scale was, and the 0 stored next marks
        // the conversion as done.
        fontSize = Alive(bitmapFont) ? MathUtil::RoundToInt(float(bitmapFont->get_defaultSize()) * textScale) : 16;
        textScale = 0;
    }
    if (Alive(bitmapFont) && bitmapFont->isDynamic() && !Alive(engineFont))
    {
        engineFont = bitmapFont->get_dynamicFont();
        bitmapFont = nullptr;
    }
}

void UIPopupList::Start()
{
    if (Alive(textLabel))
    {
        // Added before the callbacks are triggered below, so the label is told of the first value
        // as well.
        EventDelegate::Add(onChange, EventDelegate::New(textLabel, script::StringNew("ShowPopupSelection")));
        textLabel = nullptr;
    }
    if (!Application::get_isPlaying())
        return;
    // Listeners are told once at the start in either case: with the first item when nothing is
    // selected, otherwise with the value already there. An empty list without a selection stays
    // silent.
    if (Empty(selectedItem))
    {
        if (items != nullptr && items->get_Count() > 0)
            set_value(items->get_Item(0));
    }
    else
        TriggerCallbacks();
}

// ---- closing and tweens ----

void UIPopupList::Close()
{
    // Lets callers close at any time; a closed list keeps its collider state.
    if (!isOpen())
        return;
    if (itemLabels != nullptr)
        itemLabels->Clear();
    // Enables the list's own collider again, so the next click can open it.
    set_handleEvents(false);
    if (isAnimated)
    {
        script::ArrayOf<UIWidget*> widgets = child->GetComponentsInChildren<UIWidget>();
        for (int32_t i = 0; widgets && i < widgets.Length(); ++i)
        {
            UIWidget* w = widgets[i];
            Color c = w->get_color();
            c.a = 0;
            if (TweenColor* tw = TweenColor::Begin(w->get_gameObject(), kTweenTime, c); Alive(tw))
                tw->method = TweenMethod::EaseOut;
        }
        script::ArrayOf<Collider*> colliders = child->GetComponentsInChildren<Collider>();
        // Switched off at once, since rows that are fading out would otherwise still take hovers
        // and presses.
        for (int32_t i = 0; colliders && i < colliders.Length(); ++i)
            colliders[i]->set_enabled(false);
        // The delay equals the fade time, so the object goes when the fade ends.
        ZazavEngine::Object::Destroy(child, kTweenTime);
    }
    else
        KiteTools::Destroy(child);
    // Cleared while the old object may still be fading, so isOpen is false at once and a click can
    // build a new list beside it.
    background = nullptr;
    highlight = nullptr;
    child = nullptr;
}

// Fades in to the colour the widget has now, so its final colour must be set before this call.
void UIPopupList::AnimateColor(UIWidget* w)
{
    const Color c = w->get_color();
    w->set_color(Color{c.r, c.g, c.b, 0});
    if (TweenColor* tw = TweenColor::Begin(w->get_gameObject(), kTweenTime, c); Alive(tw))
        tw->method = TweenMethod::EaseOut;
}

// Slides to the position the widget has now, starting from y 0, or from the bottom row when the
// list opens above.
void UIPopupList::AnimatePosition(UIWidget* w, bool above, float bottom)
{
    Transform* t = w->get_transform();
    const Vector3 target = t->get_localPosition();
    t->set_localPosition(Vector3{target.x, above ? bottom : 0.0f, target.z});
    if (TweenPosition* tw = TweenPosition::Begin(w->get_gameObject(), kTweenTime, target); Alive(tw))
        tw->method = TweenMethod::EaseOut;
}

// Unfolds the background from the height of one row plus both borders. Size 16 at scale 1.5 with a
// border of 6 starts at 36, so a background of 88 begins at a scale of about 0.41.
void UIPopupList::AnimateScale(UIWidget* w, bool above, float)
{
    Transform* t = w->get_transform();
    const float h = float(activeFontSize()) * activeFontScale() + 2 * backgroundBorder;
    // At least 1, because the height is a divisor below.
    const float height = float(std::max(w->get_height(), 1));
    t->set_localScale(Vector3{1, h / height, 1});
    if (TweenScale* tw = TweenScale::Begin(w->get_gameObject(), kTweenTime, Vector3{1, 1, 1}); Alive(tw))
        tw->method = TweenMethod::EaseOut;
    if (above)
    {
        const Vector3 p = t->get_localPosition();
        // The pivot is at the top, so opening above needs a move as well to hold the lower edge
        // still. With 88 and 36 the start is 52 lower, and its bottom is at p.y - 88, the same as
        // at the end.
        t->set_localPosition(Vector3{p.x, p.y - height + h, p.z});
        if (TweenPosition* tw = TweenPosition::Begin(w->get_gameObject(), kTweenTime, p); Alive(tw))
            tw->method = TweenMethod::EaseOut;
    }
}

void UIPopupList::Animate(UIWidget* w, bool above, float bottom)
{
    AnimateColor(w);
    AnimatePosition(w, above, bottom);
}

// ---- the saved option ----

script::String* UISavedOption::key()
{
    // A given key name is used as it is. Otherwise the key is built from the object's name, so
    // renaming the object loses touch with what was stored before.
    if (!Empty(keyName))
        return keyName;
    const std::string k = std::string(kKeyPrefix) + [&] {
        char* c = script::StringToCString(get_gameObject()->get_name());
        std::string s = c != nullptr ? c : "";
        // The character buffer belongs to the caller and is freed once it has been copied into the
        // string.
        std::free(c);
        return s;
    }();
    return script::StringNew(k.c_str());
}

void UISavedOption::Awake()
{
    popupList = GetComponent<UIPopupList>();
    toggle = GetComponent<UIToggle>();
}

// Restores the stored option, looking for a popup list first, then a toggle, and otherwise
// treating the child toggles as one group. Awake must have looked up both components before.
void UISavedOption::OnEnable()
{
    if (Alive(popupList))
    {
        // Hooked up before the value is restored, so restoring it also runs SaveSelection and
        // writes the same value back.
        EventDelegate::Add(popupList->onChange, EventDelegate::NewCallback(this, "SaveSelection"));
        script::String* stored = PlayerPrefs::GetString(key(), script::StringNew(""));
        if (!Empty(stored))
            popupList->set_value(stored);
    }
    else if (Alive(toggle))
    {
        EventDelegate::Add(toggle->onChange, EventDelegate::NewCallback(this, "SaveState"));
        // Nothing stored reads as on.
        toggle->set_value(PlayerPrefs::GetInt(key(), 1) != 0);
    }
    else
    {
        // A group of child toggles: the stored name is the one that is on.
        script::String* stored = PlayerPrefs::GetString(key(), script::StringNew(""));
        script::ArrayOf<UIToggle*> toggles = GetComponentsInChildren<UIToggle>(true);
        // Each toggle is set, not just the matching one, so a stored name that fits no child turns
        // the whole group off.
        for (int32_t i = 0; toggles && i < toggles.Length(); ++i)
            toggles[i]->set_value(SameOrdinal(toggles[i]->get_gameObject()->get_name(), stored));
    }
}

void UISavedOption::OnDisable()
{
    if (Alive(popupList))
        EventDelegate::Remove(popupList->onChange, EventDelegate::NewCallback(this, "SaveSelection"));
    if (Alive(toggle))
        EventDelegate::Remove(toggle->onChange, EventDelegate::NewCallback(this, "SaveState"));
    // A group has no change callback here, so its choice is stored only at this point. The first
    // toggle that is on wins, and with none on the stored name stays as it was.
    if (Alive(popupList) || Alive(toggle))
        return;
    script::ArrayOf<UIToggle*> toggles = GetComponentsInChildren<UIToggle>(true);
    for (int32_t i = 0; toggles && i < toggles.Length(); ++i)
        if (toggles[i]->get_value())
        {
            PlayerPrefs::SetString(key(), toggles[i]->get_gameObject()->get_name());
            break;
        }
}

void UISavedOption::SaveSelection()
{
    // Reads the list that is running its callbacks, so a call from outside such a callback stores
    // nothing.
    if (Alive(UIPopupList::current) && UIPopupList::current->get_value() != nullptr)
        PlayerPrefs::SetString(key(), UIPopupList::current->get_value());
}

void UISavedOption::SaveState()
{
    if (Alive(UIToggle::current))
        PlayerPrefs::SetInt(key(), UIToggle::current->get_value() ? 1 : 0);
}

// ---- registration ----

void UIPopupList::Register(script::ImageBuilder& image)
{
    using P = UIPopupList;
    script::ClassBuilder b = image.Class<UIPopupList>("", "UIPopupList").Parent<UIWidgetContainer>();
    image.Enum<PopupPosition>("", "UIPopupList/Position").Constant("Auto", 0).Constant("Above", 1).Constant("Below", 2);
    // The script names are the ones lookups by name go through, and some differ from the C++
    // members, such as trueTypeFont for engineFont. OnItemHover and OnItemPress must keep the
    // spelling that OnClick passes to ListenerCallback.
    b.Field("atlas", &P::atlas)
        .Field("bitmapFont", &P::bitmapFont)
        .Field("trueTypeFont", &P::engineFont)
        .Field("fontSize", &P::fontSize)
        .Field("fontStyle", &P::fontStyle)
        .Field("backgroundSprite", &P::backgroundSprite)
        .Field("highlightSprite", &P::highlightSprite)
        .Field("position", &P::position)
        .Field("items", &P::items)
        .Field("padding", &P::padding)
        .Field("textColor", &P::textColor)
        .Field("backgroundColor", &P::backgroundColor)
        .Field("highlightColor", &P::highlightColor)
        .Field("isAnimated", &P::isAnimated)
        .Field("isLocalized", &P::isLocalized)
        .Field("onChange", &P::onChange)
        .Field("mSelectedItem", &P::selectedItem, script::kFieldPrivate)
        .Field("mPanel", &P::panel, script::kFieldPrivate)
        .Field("mChild", &P::child, script::kFieldPrivate)
        .Field("mBackground", &P::background, script::kFieldPrivate)
        .Field("mHighlight", &P::highlight, script::kFieldPrivate)
        .Field("mHighlightedLabel", &P::highlightedLabel, script::kFieldPrivate)
        .Field("mLabelList", &P::itemLabels, script::kFieldPrivate)
        .Field("mBgBorder", &P::backgroundBorder, script::kFieldPrivate)
        .Field("eventReceiver", &P::eventReceiver, script::kFieldPrivate)
        .Field("functionName", &P::messageName, script::kFieldPrivate)
        .Field("textScale", &P::textScale, script::kFieldPrivate)
        .Field("font", &P::oldFont, script::kFieldPrivate)
        .Field("textLabel", &P::textLabel, script::kFieldPrivate)
        .Field("mLegacyEvent", &P::selectionChanged, script::kFieldPrivate)
        .Property("selectionChanged", &P::get_selectionChanged, &P::set_selectionChanged)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(UIPopupList::kSelectionChangedObsolete); })
        .Field("mUseDynamicFont", &P::usesEngineFont, script::kFieldPrivate)
        .Static("current", &P::current, script::kFieldPublic | script::kFieldStatic)
        .Method("OnItemHover", &P::OnItemHover, script::kMethodPrivate)
        .Method("OnItemPress", &P::OnItemPress, script::kMethodPrivate)
        .Method("OnKey", &P::OnKey, script::kMethodPrivate)
        .Method("OnSelect", &P::OnSelect, script::kMethodPrivate)
        .Method("OnClick", &P::OnClick, script::kMethodPrivate)
        .Method("OnLocalize", &P::OnLocalize, script::kMethodPrivate)
        .Method("OnEnable", &P::OnEnable, script::kMethodPrivate)
        .Method("Start", &P::Start, script::kMethodPrivate)
        .Property("value", &P::get_value, static_cast<void (P::*)(script::String*)>(&P::set_value))
        .Property("isOpen", &P::isOpen)
        .Property("anyFont", &P::get_anyFont, &P::set_anyFont)
        .Property("handleEvents", &P::get_handleEvents, &P::set_handleEvents);
    using S = UISavedOption;
    // SaveSelection and SaveState are looked up by these names when OnEnable and OnDisable build
    // their callbacks, so the strings must change together.
    image.Class<UISavedOption>("", "UISavedOption")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("keyName", &S::keyName)
        .Field("mList", &S::popupList, script::kFieldPrivate)
        .Field("mCheck", &S::toggle, script::kFieldPrivate)
        .Method("Awake", &S::Awake, script::kMethodPrivate)
        .Method("OnEnable", &S::OnEnable, script::kMethodPrivate)
        .Method("OnDisable", &S::OnDisable, script::kMethodPrivate)
        .Method("SaveSelection", &S::SaveSelection)
        .Method("SaveState", &S::SaveState);
}
} // namespace zz::ui
