/*
 * Computes a canvas's scale factor and reference pixels per unit and pushes them when they change.
 * OnEnable bounds the stored settings, finds the canvas and calls Handle, which Update then
 * repeats. Handle picks one handler by render mode and scale mode, and each handler ends in
 * SetScaleFactor and SetReferencePixelsPerUnit. Those two compare with the m_Prev fields, the
 * record of what was last pushed, and OnDisable uses the same pair to put the defaults back.
 */
#include "engine-api/UI/CanvasScaler.h"

#include <cmath>

#include "engine-api/Attributes.h"
#include "engine-api/Canvas.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/Display.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/UI/ComponentMenus.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine::UI
{
namespace
{
// Compared with the plain integer that Canvas::get_renderMode returns, so it has to keep the same
// value as the canvas's world-space mode.
constexpr int32_t kWorldSpaceRenderMode = 2;
// Used for both the logarithm and the power in the width-or-height match, so the base cancels out;
// changing it in one place only would change the scale.
constexpr float kLogBase = 2;

float BoundResolution(float v)
{
    if (v > -0.00001f && v < 0.00001f)
        return v < 0 ? -0.00001f : 0.00001f;
    return v;
}

// How many of the unit make up one inch. Dividing a DPI by it gives pixels per unit: at 96 DPI a
// point is 96 / 72 = 1.33 pixels. A value outside the enum counts as inches.
float UnitsPerInch(CanvasScaler::Unit unit)
{
    switch (unit)
    {
    case CanvasScaler::Unit::Centimeters:
        return 2.54f;
    case CanvasScaler::Unit::Millimeters:
        return 25.4f;
    case CanvasScaler::Unit::Inches:
        return 1;
    case CanvasScaler::Unit::Points:
        return 72;
    case CanvasScaler::Unit::Picas:
        return 6;
    default:
        return 1;
    }
}
} // namespace

void CanvasScaler::set_scaleFactor(float value)
{
    // The lower bound is 0.01, so 0 or -3 is stored as 0.01. There is no upper bound.
    m_ScaleFactor = value > 0.01f ? value : 0.01f;
}

void CanvasScaler::set_referenceResolution(Vector2 value)
{
    m_ReferenceResolution = Vector2{BoundResolution(value.x), BoundResolution(value.y)};
}

// Kept at 1 or more because HandlePhysicalUnits divides by it.
void CanvasScaler::set_defaultSpriteDPI(float value)
{
    m_DefaultSpriteDPI = value > 1 ? value : 1;
}

// Sends each stored value back through its own setter, so the limits live in one place. Values
// already within bounds come out unchanged, which makes repeated calls harmless.
void CanvasScaler::BoundStoredValues()
{
    // NaN takes the bound too: it would reach the canvas through every division.
    set_scaleFactor(std::isnan(m_ScaleFactor) ? 0 : m_ScaleFactor);
    set_defaultSpriteDPI(std::isnan(m_DefaultSpriteDPI) ? 0 : m_DefaultSpriteDPI);
    // Each component is checked on its own, since BoundResolution lets NaN through. A NaN width
    // becomes 0 here and then 0.00001 in the setter, and the height is kept.
    set_referenceResolution(Vector2{std::isnan(m_ReferenceResolution.x) ? 0 : m_ReferenceResolution.x,
                                    std::isnan(m_ReferenceResolution.y) ? 0 : m_ReferenceResolution.y});
}

// The order matters: the bounds come before Handle divides by the values, and the canvas is looked
// up before Handle tests it. Calling Handle here applies the scale at once instead of at the next
// Update.
void CanvasScaler::OnEnable()
{
    BoundStoredValues();
    m_Canvas = GetComponent<Canvas>();
    Handle();
}

// 1 and 100 are also the starting values of the m_Prev fields. If nothing else was ever pushed,
// for example because the object has no canvas, both setters return early and m_Canvas is not
// touched.
void CanvasScaler::OnDisable()
{
    SetScaleFactor(1);
    SetReferencePixelsPerUnit(100);
}

void CanvasScaler::Handle()
{
    // A nested canvas is left alone; only a root canvas receives values from here.
    if (Object::op_Equality(m_Canvas, nullptr) || !m_Canvas->get_isRootCanvas())
        return;
    // Tested before the scale mode, so m_ScaleMode has no effect on a world-space canvas.
    if (m_Canvas->get_renderMode() == kWorldSpaceRenderMode)
    {
        HandleWorldCanvas();
        return;
    }
    switch (m_ScaleMode)
    {
    case ScaleMode::ConstantScaleFactor:
        HandleConstantScaleFactor();
        break;
    case ScaleMode::ScaleToReferenceResolution:
        HandleScaleToReferenceResolution();
        break;
    case ScaleMode::PhysicalUnits:
        HandlePhysicalUnits();
        break;
    // An unknown mode pushes nothing, and the canvas keeps the values it had.
    default:
        break;
    }
}

void CanvasScaler::HandleWorldCanvas()
{
    SetScaleFactor(m_DynamicPixelsPerUnit);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleConstantScaleFactor()
{
    SetScaleFactor(m_ScaleFactor);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

// Finds the pixel size of the surface the canvas is shown on, divides it by the reference
// resolution on each axis, and merges the two ratios into one scale. A screen equal to the
// reference gives ratios of 1 and a scale of 1 in each of the three match modes.
void CanvasScaler::HandleScaleToReferenceResolution()
{
    Vector2 screen{float(Screen::get_width()), float(Screen::get_height())};
    const int32_t display = m_Canvas->get_targetDisplay();
    // Display 0 uses the Screen size. A higher index takes its own display's rendering size, but
    // falls back to Screen when the array is null, the index is past its end or the entry is null.
    if (display > 0)
    {
        // The static array is read directly from C++, so the class initialiser is run first.
        script::ClassInit(script::ClassOf<Display>());
        const int32_t count = Display::displays != nullptr ? script::ArrayLength(Display::displays) : 0;
        if (display < count)
        {
            auto* d = *static_cast<Display**>(script::ArrayElementAddress(Display::displays, display, int32_t(sizeof(void*))));
            if (d != nullptr)
                screen = Vector2{float(d->get_renderingWidth()), float(d->get_renderingHeight())};
        }
    }
    // Above 1 the screen is larger than the reference on that axis. The divisors are not zero,
    // because both the setter and OnEnable bound them.
    const float rx = screen.x / m_ReferenceResolution.x;
    const float ry = screen.y / m_ReferenceResolution.y;
    float scale = 0;
    switch (m_ScreenMatchMode)
    {
    case ScreenMatchMode::MatchWidthOrHeight:
    {
        // The blend is done on logarithms so that doubling one axis and halving the other cancel
        // out. A 1600x300 screen against 800x600 gives ratios 2 and 0.5, logs 1 and -1; at a match
        // of 0.5 the mean is 0 and the scale 2^0 = 1, where a plain average would give 1.25.
        const double lw = std::log(double(rx)) / std::log(double(kLogBase));
        const double lh = std::log(double(ry)) / std::log(double(kLogBase));
        // Clamped here because set_matchWidthOrHeight stores any number. 0 follows the width alone
        // and 1 the height alone.
        const float m = m_MatchWidthOrHeight < 0 ? 0 : (m_MatchWidthOrHeight > 1 ? 1 : m_MatchWidthOrHeight);
        const float l = float(lw) + (float(lh) - float(lw)) * m;
        scale = std::pow(kLogBase, l);
        break;
    }
    case ScreenMatchMode::ExpandCanvasArea:
        // The smaller ratio keeps the whole reference area visible. For 1600x900 against 800x600
        // the ratios are 2 and 1.5; a scale of 1.5 gives a canvas of about 1067x600 units.
        scale = rx < ry ? rx : ry;
        break;
    case ScreenMatchMode::ShrinkCanvasArea:
        // The larger ratio keeps the canvas within the reference area: the same screen takes scale
        // 2 and becomes 800x450 units.
        scale = rx > ry ? rx : ry;
        break;
    default:
        break;
    }
    SetScaleFactor(scale);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandlePhysicalUnits()
{
    float dpi = Screen::get_dpi();
    // A DPI of 0 means the screen's density is unknown, so the configured fallback is used.
    if (dpi == 0)
        dpi = m_FallbackScreenDPI;
    const float u = UnitsPerInch(m_PhysicalUnit);
    SetScaleFactor(dpi / u);
    // With points, 100 reference pixels per unit and a sprite DPI of 96, this is 72 * 100 / 96 =
    // 75, beside a scale of 96 / 72 = 1.33 on a 96 DPI screen.
    SetReferencePixelsPerUnit(u * m_ReferencePixelsPerUnit / m_DefaultSpriteDPI);
}

// Compares with the value last pushed from here, not with the canvas's current one. A factor set
// on the canvas by other code therefore stays until the computed value changes.
void CanvasScaler::SetScaleFactor(float scaleFactor)
{
    if (scaleFactor == m_PrevScaleFactor)
        return;
    m_Canvas->set_scaleFactor(scaleFactor);
    m_PrevScaleFactor = scaleFactor;
}

void CanvasScaler::SetReferencePixelsPerUnit(float referencePixelsPerUnit)
{
    if (referencePixelsPerUnit == m_PrevReferencePixelsPerUnit)
        return;
    m_Canvas->set_referencePixelsPerUnit(referencePixelsPerUnit);
    // Recorded only after the canvas call returns, so a call that raises is tried again on the
    // next pass.
    m_PrevReferencePixelsPerUnit = referencePixelsPerUnit;
}

void RegisterCanvasScaler(script::ImageBuilder& image)
{
    using S = CanvasScaler;
    constexpr const char* kNs = "ZazavEngine.UI";
    constexpr uint32_t kHook = script::kMethodFamily | script::kMethodHideBySig;
    constexpr uint32_t kSerialized = script::kFieldFamily;
    constexpr uint32_t kRuntime = script::kFieldPrivate | script::kFieldNotSerialized;
    // The class is opened first and its nested enums are registered next, ahead of the fields
    // typed with them.
    script::ClassBuilder scaler =
        image.Class<S>(kNs, "CanvasScaler")
            .Parent<UIBehaviour>()
            .Attribute<ComponentMenuAttribute>([]() { return NewComponentMenu(S::kMenuPath, S::kMenuOrder); });
    // The numbers repeat the C++ enum values in the header, and the two have to change together;
    // the same holds for the two enums below.
    image.Enum<S::ScaleMode>(kNs, "CanvasScaler/ScaleMode")
        .Constant("ConstantScaleFactor", 0)
        .Constant("ScaleToReferenceResolution", 1)
        .Constant("PhysicalUnits", 2);
    image.Enum<S::ScreenMatchMode>(kNs, "CanvasScaler/ScreenMatchMode")
        .Constant("MatchWidthOrHeight", 0)
        .Constant("ExpandCanvasArea", 1)
        .Constant("ShrinkCanvasArea", 2);
    image.Enum<S::Unit>(kNs, "CanvasScaler/Unit")
        .Constant("Centimeters", 0)
        .Constant("Millimeters", 1)
        .Constant("Inches", 2)
        .Constant("Points", 3)
        .Constant("Picas", 4);
    // The ten serialized fields are added in the order the header declares them.
    scaler.Field("m_ScaleMode", &S::m_ScaleMode, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<TooltipAttribute>([]() -> script::Object* {
            return TooltipAttribute::New("Determines how UI elements in the Canvas are scaled.");
        })
        .Field("m_ReferencePixelsPerUnit", &S::m_ReferencePixelsPerUnit, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<TooltipAttribute>([]() -> script::Object* {
            return TooltipAttribute::New("If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI.");
        })
        .Field("m_ScaleFactor", &S::m_ScaleFactor, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<TooltipAttribute>([]() -> script::Object* {
            return TooltipAttribute::New("Scales all UI elements in the Canvas by this factor.");
        })
        .Field("m_ReferenceResolution", &S::m_ReferenceResolution, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<TooltipAttribute>([]() -> script::Object* {
            return TooltipAttribute::New(
                "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode.");
        })
        .Field("m_ScreenMatchMode", &S::m_ScreenMatchMode, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<TooltipAttribute>([]() -> script::Object* {
            return TooltipAttribute::New("A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference resolution.");
        })
        .Field("m_MatchWidthOrHeight", &S::m_MatchWidthOrHeight, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<TooltipAttribute>([]() -> script::Object* {
            return TooltipAttribute::New(
                "Determines if the scaling is using the width or height as reference, or a mix in between.");
        })
        .Field("m_PhysicalUnit", &S::m_PhysicalUnit, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<TooltipAttribute>([]() -> script::Object* {
            return TooltipAttribute::New("The physical unit to specify positions and sizes in.");
        })
        .Field("m_FallbackScreenDPI", &S::m_FallbackScreenDPI, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<TooltipAttribute>([]() -> script::Object* {
            return TooltipAttribute::New("The DPI to assume if the screen DPI is not known.");
        })
        .Field("m_DefaultSpriteDPI", &S::m_DefaultSpriteDPI, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<TooltipAttribute>([]() -> script::Object* {
            return TooltipAttribute::New("The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference Pixels Per Unit' setting.");
        })
        .Field("m_DynamicPixelsPerUnit", &S::m_DynamicPixelsPerUnit, kSerialized)
        .Attribute<SerializeField>()
        .Attribute<TooltipAttribute>([]() -> script::Object* {
            return TooltipAttribute::New("The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text.");
        })
        .Field("m_Canvas", &S::m_Canvas, kRuntime)
        .Field("m_PrevScaleFactor", &S::m_PrevScaleFactor, kRuntime)
        .Field("m_PrevReferencePixelsPerUnit", &S::m_PrevReferencePixelsPerUnit, kRuntime)
        .Property("scaleMode", &S::get_scaleMode, &S::set_scaleMode)
        .Property("referencePixelsPerUnit", &S::get_referencePixelsPerUnit, &S::set_referencePixelsPerUnit)
        .Property("scaleFactor", &S::get_scaleFactor, &S::set_scaleFactor)
        .Property("referenceResolution", &S::get_referenceResolution, &S::set_referenceResolution)
        .Property("screenMatchMode", &S::get_screenMatchMode, &S::set_screenMatchMode)
        .Property("matchWidthOrHeight", &S::get_matchWidthOrHeight, &S::set_matchWidthOrHeight)
        .Property("physicalUnit", &S::get_physicalUnit, &S::set_physicalUnit)
        .Property("fallbackScreenDPI", &S::get_fallbackScreenDPI, &S::set_fallbackScreenDPI)
        .Property("defaultSpriteDPI", &S::get_defaultSpriteDPI, &S::set_defaultSpriteDPI)
        .Property("dynamicPixelsPerUnit", &S::get_dynamicPixelsPerUnit, &S::set_dynamicPixelsPerUnit)
        .VirtualMethod("OnEnable", &S::OnEnable, kHook)
        .VirtualMethod("OnDisable", &S::OnDisable, kHook)
        .VirtualMethod("Update", &S::Update, kHook)
        .VirtualMethod("Handle", &S::Handle, kHook)
        .VirtualMethod("HandleWorldCanvas", &S::HandleWorldCanvas, kHook)
        .VirtualMethod("HandleConstantScaleFactor", &S::HandleConstantScaleFactor, kHook)
        .VirtualMethod("HandleScaleToReferenceResolution", &S::HandleScaleToReferenceResolution, kHook)
        .VirtualMethod("HandlePhysicalUnits", &S::HandlePhysicalUnits, kHook)
        .Method("SetScaleFactor", &S::SetScaleFactor, kHook)
        .Method("SetReferencePixelsPerUnit", &S::SetReferencePixelsPerUnit, kHook);
}
} // namespace ZazavEngine::UI
