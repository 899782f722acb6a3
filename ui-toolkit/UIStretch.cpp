/*
 * Turns a reference rectangle into a size and writes it to whatever the object has: widget first,
 * then panel, then plain scale. Awake caches the object's own components and subscribes to screen
 * resizes, Start settles the container, camera and root, and Stretch does the work for Start,
 * Update and the resize handler alike. Stretch picks the rectangle, SizeFor applies the style, and
 * the margin comes off last. Register has to run before Awake, because it supplies the delegate
 * class the subscription needs.
 */
#include "ui-toolkit/UIStretch.h"

#include <cmath>

#include "engine-api/Animation.h"
#include "engine-api/Application.h"
#include "engine-api/Bounds.h"
#include "engine-api/Camera.h"
#include "engine-api/GameObject.h"
#include "engine-api/MathUtil.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "engine-api/Vector3.h"
#include "engine-api/Vector4.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "ui-toolkit/KiteMath.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/KiteToolsGeneric.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIRoot.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UIWidget.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// Asks the engine's own conversion instead of testing the pointer. References that were never set
// are passed here too, so null has to be acceptable.
bool Alive(Object* o)
{
    return Object::op_Implicit(o);
}

// Gives either a live component or plain null, so callers can test the result with an ordinary
// pointer comparison.
template <class T> T* Own(GameObject* go)
{
    T* c = go->GetComponent<T>();
    return Alive(c) ? c : nullptr;
}

Rect RectOf(const Bounds& b)
{
    const Vector3 mn = b.get_min(), size = b.get_size();
    return Rect{mn.x, mn.y, size.x, size.y};
}

// Set by Register. While it is null, Awake makes no resize handler.
script::Class* s_ResizeDelegate = nullptr;
} // namespace

Vector2 UIStretch::SizeFor(StretchStyle style, float w, float h, Vector2 current, Vector2 factor, Vector2 design)
{
    // Keep-ratio styles divide by the design size and the reference height.
    const bool ratioUsable = design.x != 0.0f && design.y != 0.0f && h != 0.0f;
    switch (style)
    {
    case StretchStyle::None: return current;
    // The untouched axis takes the current size, which the caller must therefore pass in the same
    // units it will write.
    case StretchStyle::Width: return {w * factor.x, current.y};
    case StretchStyle::Height: return {current.x, h * factor.y};
    case StretchStyle::HeightBased: return {h * factor.x, h * factor.y};
    case StretchStyle::FillKeepRatio:
        if (!ratioUsable)
            break;
        // Covers the reference, so one side may stick out. A 400 x 300 design in 1600 x 900 has
        // the smaller ratio (1.33 against 1.78), so the width rules: 1600 x 1200.
        if (design.x / design.y < w / h)
            return {w, design.y * (w / design.x)};
        return {design.x * (h / design.y), h};
    case StretchStyle::FitKeepRatio:
        if (!ratioUsable)
            break;
        // The opposite test keeps the result inside the reference. The same 400 x 300 design in
        // 1600 x 900 now takes its size from the height: 1200 x 900.
        if (design.x / design.y > w / h)
            return {w, design.y * (w / design.x)};
        return {design.x * (h / design.y), h};
    default: break;
    }
    // Reached by Both, by unknown style values and by keep-ratio styles that cannot divide. The
    // factor counts here, while a working keep-ratio style ignores it.
    return {w * factor.x, h * factor.y};
}

void UIStretch::Awake()
{
    GameObject* go = get_gameObject();
    ownAnimation = Own<Animation>(go);
    referenceRect = Rect{};
    ownTransform = get_transform();
    ownWidget = Own<UIWidget>(go);
    ownSprite = Own<UISprite>(go);
    ownPanel = Own<UIPanel>(go);
    // The method is looked up by its registered name with no parameters, so renaming it in
    // Register alone would leave the object without a resize handler.
    if (s_ResizeDelegate != nullptr && resizeHandler == nullptr)
        if (script::Method* m = script::ClassGetMethodFromName(script::ObjectGetClass(this), "OnScreenSizeChanged", 0))
            resizeHandler = script::DelegateCreate(s_ResizeDelegate, this, m);
    // Combining yields the new delegate, which must be stored back. The handler is kept in a field
    // so that OnDestroy can remove the same one.
    if (resizeHandler != nullptr)
        UICamera::screenResized = script::DelegateCombine(UICamera::screenResized, resizeHandler);
}

void UIStretch::OnDestroy()
{
    if (resizeHandler != nullptr)
        UICamera::screenResized = script::DelegateRemove(UICamera::screenResized, resizeHandler);
}

void UIStretch::Start()
{
    // A container given as a widget is moved over to its game object. If containerObject is
    // already set, it wins and the old field is left alone.
    if (!Alive(containerObject) && Alive(oldContainer))
    {
        containerObject = oldContainer->get_gameObject();
        oldContainer = nullptr;
    }
    if (!Alive(stretchCamera))
        stretchCamera = KiteTools::FindCameraForLayer(get_gameObject()->get_layer());
    foundRoot = FindInParents<UIRoot>(get_gameObject());
    Stretch();
    // Set after the first stretch, so a resize that arrives before Start has found camera and root
    // is ignored.
    started = true;
}

void UIStretch::OnScreenSizeChanged()
{
    // Without runOnce the per-frame Update picks up the new size anyway. With it, Update has
    // stopped once the component is disabled, and this handler takes over.
    if (started && runOnce)
        Stretch();
}

void UIStretch::Stretch()
{
    // Leaves the size alone while an animation plays. This return comes before the disabling at
    // the end, so a runOnce object stays enabled and tries again next frame.
    if (Alive(ownAnimation) && ownAnimation->get_isPlaying())
        return;
    if (style == StretchStyle::None || !Alive(ownTransform))
        return;
    UIRoot* root = Alive(foundRoot) ? foundRoot : nullptr;
    bool scaleToRoot = false;
    if (Alive(containerObject))
    {
        Transform* parent = ownTransform->get_parent();
        if (!Alive(parent))
            parent = nullptr;
        UIWidget* widget = Own<UIWidget>(containerObject);
        // The panel is looked for when there is no widget; a container with both is measured by
        // its widget.
        UIPanel* panel = widget == nullptr ? Own<UIPanel>(containerObject) : nullptr;
        if (widget != nullptr)
            referenceRect = RectOf(widget->ComputeBounds(parent));
        else if (panel != nullptr && panel->hasClipMode())
        {
            // The clip region holds its centre in x and y and its size in z and w. Centre (100,
            // 50) with size 200 x 80 becomes a rectangle at (0, 10).
            const Vector4 clip = panel->finalClipRegion();
            referenceRect = Rect{clip.x - clip.z * 0.5f, clip.y - clip.w * 0.5f, clip.z, clip.w};
        }
        else if (panel != nullptr)
        {
            const float sw = float(Screen::get_width()), sh = float(Screen::get_height());
            // Half the virtual units per pixel. On a 2560 x 1440 screen with an effective height
            // of 720 this is 0.25, giving 1280 x 720 centred on the origin. Without a root it is
            // 0.5, which keeps plain pixels.
            const float v = root != nullptr && sh > 0 ? float(root->get_effectiveHeight()) / sh * 0.5f : 0.5f;
            referenceRect = Rect{-v * sw, -v * sh, 2.0f * v * sw, 2.0f * v * sh};
        }
        else
        {
            Transform* ct = containerObject->get_transform();
            referenceRect = RectOf(KiteMath::CalculateRelativeWidgetBounds(parent != nullptr ? parent : ct, ct));
        }
    }
    else if (Alive(stretchCamera))
    {
        referenceRect = stretchCamera->get_pixelRect();
        scaleToRoot = root != nullptr && root->PixelScaleFor(Screen::get_height()) != 1.0f;
    }
    else
        return;

    float w = referenceRect.m_Width, h = referenceRect.m_Height;
    // The camera's rectangle is in pixels and is brought to the root's virtual units: an effective
    // height of 720 over 1440 pixels halves both sides. scaleToRoot implies that root is not null.
    if (scaleToRoot && h > 1.0f)
    {
        const float toVirtual = float(root->get_effectiveHeight()) / h;
        w *= toVirtual;
        h *= toVirtual;
    }
    const Vector3 scale = ownTransform->get_localScale();
    const Vector2 current = ownWidget != nullptr ? Vector2{float(ownWidget->get_width()), float(ownWidget->get_height())}
                                                 : Vector2{scale.x, scale.y};
    Vector2 size = SizeFor(style, w, h, current, sizeFactor, designSize);
    // Fields from a bundle may hold NaN or infinities: such a size is dropped
    // rather than written as a garbage width or scale.
    if (!std::isfinite(size.x) || !std::isfinite(size.y))
        return;

    Vector3 newScale = scale;
    if (ownWidget != nullptr)
    {
        const float s = ownSprite != nullptr ? ownSprite->pixelSize() : 1.0f;
        // A product that is not finite counts as no margin, so the size checked above still gets
        // written.
        const float mx = std::isfinite(s * margin.x) ? s * margin.x : 0.0f;
        const float my = std::isfinite(s * margin.y) ? s * margin.y : 0.0f;
        // Under Height, size.x is the widget's present width. Writing it back would take the
        // margin off again at every stretch and shrink the widget step by step.
        if (style != StretchStyle::Height)
            ownWidget->set_width(MathUtil::RoundToInt(size.x - mx));
        if (style != StretchStyle::Width)
            ownWidget->set_height(MathUtil::RoundToInt(size.y - my));
        newScale = Vector3{1, 1, 1};
    }
    else if (ownPanel != nullptr)
    {
        const Vector4 clip = ownPanel->get_baseClipRegion();
        // The fixed axis comes from the clip region, not from size: without a widget, current held
        // the transform's scale, which is no panel size.
        if (style == StretchStyle::Height)
            size = {clip.z, size.y - margin.y};
        else if (style == StretchStyle::Width)
            size = {size.x - margin.x, clip.w};
        else
            size = {size.x - margin.x, size.y - margin.y};
        // Taking off the margin can spoil a size that was finite before, hence the second test.
        // The old clip region then stays.
        if (std::isfinite(size.x) && std::isfinite(size.y))
            ownPanel->set_baseClipRegion(Vector4{clip.x, clip.y, size.x, size.y});
        newScale = Vector3{1, 1, 1};
    }
    else
    {
        if (style == StretchStyle::Height)
            size.y -= margin.y;
        else if (style == StretchStyle::Width)
            size.x -= margin.x;
        else
            size = {size.x - margin.x, size.y - margin.y};
        // Here the size itself becomes the scale, with z kept. If the margin made it non-finite,
        // newScale remains the old scale and nothing is written.
        if (std::isfinite(size.x) && std::isfinite(size.y))
            newScale = Vector3{size.x, size.y, scale.z};
    }
    if (Vector3::op_Inequality(scale, newScale))
        ownTransform->set_localScale(newScale);
    // Disabling ends the per-frame updates but not the resize subscription, which lasts until
    // OnDestroy. Outside play mode the component stays enabled.
    if (runOnce && Application::get_isPlaying())
        set_enabled(false);
}

void UIStretch::Register(script::ImageBuilder& image)
{
    script::ClassBuilder b = image.Class<UIStretch>("", "UIStretch").Parent<MonoBehaviour>();
    s_ResizeDelegate = image.Delegate<void()>("", "UIStretch/ResizeHandler").Get();
    // These numbers must match StretchStyle, since they are written out here by hand.
    image.Enum<StretchStyle>("", "UIStretch/Style")
        .Constant("None", 0)
        .Constant("Width", 1)
        .Constant("Height", 2)
        .Constant("Both", 3)
        .Constant("HeightBased", 4)
        .Constant("FillKeepRatio", 5)
        .Constant("FitKeepRatio", 6);
    using S = UIStretch;
    constexpr uint32_t kRunTime = script::kFieldPrivate | script::kFieldNotSerialized;
    b.Field("stretchCamera", &S::stretchCamera)
        .Field("containerObject", &S::containerObject)
        .Field("style", &S::style)
        .Field("runOnce", &S::runOnce)
        .Field("sizeFactor", &S::sizeFactor)
        .Field("designSize", &S::designSize)
        .Field("margin", &S::margin)
        .Field("oldContainer", &S::oldContainer, script::kFieldFamily)
        .Field("ownTransform", &S::ownTransform, kRunTime)
        .Field("ownWidget", &S::ownWidget, kRunTime)
        .Field("ownSprite", &S::ownSprite, kRunTime)
        .Field("ownPanel", &S::ownPanel, kRunTime)
        .Field("foundRoot", &S::foundRoot, kRunTime)
        .Field("ownAnimation", &S::ownAnimation, kRunTime)
        .Field("referenceRect", &S::referenceRect, kRunTime)
        .Field("started", &S::started, kRunTime)
        .Field("resizeHandler", &S::resizeHandler, kRunTime)
        .Method("Awake", &S::Awake, script::kMethodPrivate)
        .Method("OnDestroy", &S::OnDestroy, script::kMethodPrivate)
        .Method("Start", &S::Start, script::kMethodPrivate)
        .Method("Update", &S::Update, script::kMethodPrivate)
        .Method("OnScreenSizeChanged", &S::OnScreenSizeChanged, script::kMethodPrivate);
}
} // namespace zz::ui
