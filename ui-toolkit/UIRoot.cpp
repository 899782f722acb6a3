/*
 * Fits the interface to the screen by choosing a height in UI units and scaling the root's
 * transform to match. EffectiveHeight picks that height from the scaling style, ScaleFor turns it
 * into a scale, and Update writes the scale when it has changed. PixelScaleFor answers the related
 * question of units per pixel for one given height. Enabled roots are kept in one shared list,
 * which broadcasts walk. The orthographic camera component drives a camera's size instead, so a
 * root that finds one among its children turns it off.
 */
#include "ui-toolkit/UIRoot.h"

#include <algorithm>
#include <cmath>

#include "engine-api/Camera.h"
#include "engine-api/Debug.h"
#include "engine-api/GameObject.h"
#include "engine-api/MathUtil.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/GrowableList.h"

namespace zz::ui
{
using namespace ZazavEngine;

namespace
{
// The enabled roots; a registered static, so the collector sees it.
GrowableList<UIRoot*>* g_Roots = nullptr;
// Created on first use, so callers get a list even after ResetList has dropped the old one.
GrowableList<UIRoot*>* Roots()
{
    if (g_Roots == nullptr)
        g_Roots = GrowableList<UIRoot*>::New();
    return g_Roots;
}
} // namespace

float UIRoot::WideAspectFactor(int32_t screenWidth, int32_t screenHeight) const
{
    if (heightMode != ScalingStyle::ManualHeightWide || screenWidth <= 0 || screenHeight <= 0)
        return 1.0f;
    // 1.7777778 is 16:9. A 1024x768 screen has aspect 1.3333, so the factor is 1.3333; a 1920x1080
    // screen gives 1.
    return 1.7777778f / (float(screenWidth) / float(screenHeight));
}

int32_t UIRoot::EffectiveHeight(int32_t screenWidth, int32_t screenHeight) const
{
    // At least 2, so that a zero or negative screen height cannot reach the formulas.
    const float h = float(std::max(2, screenHeight));
    float value;
    switch (heightMode)
    {
    case ScalingStyle::ManualHeight:
    case ScalingStyle::ManualHeightDevice:
    case ScalingStyle::ManualHeightWide: value = designHeight; break;
    // With the default limits, a 240-pixel screen is laid out as 320 units, 1080 stays 1080 and
    // 2048 becomes 1536.
    default: value = h < lowestHeight ? lowestHeight : (h > highestHeight ? highestHeight : h); break;
    }
    // The factor differs from 1 only in the wide style: a design height of 720 on 1024x768 becomes
    // 720 * 1.3333 = 960 units.
    return MathUtil::RoundToInt(value * WideAspectFactor(screenWidth, screenHeight));
}

float UIRoot::PixelScaleFor(int32_t height) const
{
    const float h = float(std::max(2, height));
    switch (heightMode)
    {
    case ScalingStyle::ManualHeight:
    case ScalingStyle::ManualHeightDevice:
    case ScalingStyle::ManualHeightWide: return designHeight / h;
    default:
        if (lowestHeight > h)
            return lowestHeight / h;
        if (h > highestHeight)
            return highestHeight / h;
        return 1.0f;
    }
}

float UIRoot::ScaleFor(int32_t screenWidth, int32_t screenHeight) const
{
    const int32_t h = EffectiveHeight(screenWidth, screenHeight);
    // A height of 720 gives 2 / 720, about 0.00278. The 0 avoids a division by zero and tells
    // Update to leave the transform alone.
    return h < 1 ? 0.0f : 2.0f / float(h);
}

int32_t UIRoot::get_effectiveHeight() const
{
    return EffectiveHeight(Screen::get_width(), Screen::get_height());
}

float UIRoot::get_pixelScale() const
{
    return PixelScaleFor(Screen::get_height());
}

float UIRoot::get_pixelScaleWide() const
{
    const float factor = WideAspectFactor(Screen::get_width(), Screen::get_height());
    const float height = float(Screen::get_height());
    // Dividing by the factor brings the wide correction into the scale: 768 / 1.3333 = 576, and
    // 720 / 576 = 1.25, which equals the 960 units of EffectiveHeight over 768 pixels.
    return PixelScaleFor(factor > 0.0f ? MathUtil::RoundToInt(height / factor) : Screen::get_height());
}

GrowableList<UIRoot*>* UIRoot::get_activeRoots()
{
    return Roots();
}

float UIRoot::PixelScaleOf(GameObject* go)
{
    UIRoot* root = Object::op_Implicit(go) ? go->GetComponentInParent<UIRoot>() : nullptr;
    // Without a root above the object, one unit counts as one pixel.
    return Object::op_Implicit(root) ? root->get_pixelScale() : 1.0f;
}

void UIRoot::BroadcastToRoots(script::String* message)
{
    // List and size are read again on each pass, because a receiver may enable or disable roots
    // while the message runs.
    for (int32_t i = 0; i < Roots()->size; ++i)
        if (UIRoot* root = Roots()->buffer[i]; Object::op_Implicit(root))
            root->BroadcastMessage(message, nullptr, SendMessageOptions::DontRequireReceiver);
}

void UIRoot::BroadcastToRoots(script::String* message, script::Object* argument)
{
    // A null argument sends nothing at all; a message without an argument goes through the other
    // overload.
    if (argument == nullptr)
        return;
    for (int32_t i = 0; i < Roots()->size; ++i)
        if (UIRoot* root = Roots()->buffer[i]; Object::op_Implicit(root))
            root->BroadcastMessage(message, argument, SendMessageOptions::DontRequireReceiver);
}

void UIRoot::Awake()
{
    mTrans = get_transform();
}

void UIRoot::OnEnable()
{
    Roots()->Add(this);
}

void UIRoot::OnDisable()
{
    Roots()->Remove(this);
}

void UIRoot::Start()
{
    UIOrthographicCamera* ortho = get_gameObject()->GetComponentInChildren<UIOrthographicCamera>();
    if (Object::op_Implicit(ortho))
    {
        Debug::LogWarning(script::StringNew(kCameraWarning), ortho);
        ortho->set_enabled(false);
        // Size 1 shows 2 world units of height, which is what the root's scale fills.
        if (Camera* camera = ortho->get_gameObject()->GetComponent<Camera>(); Object::op_Implicit(camera))
            camera->set_orthographicSize(1.0f);
        return;
    }
    // Applies the scale at once instead of leaving the first frame at the stored one.
    Update();
}

void UIRoot::Update()
{
    if (!Object::op_Implicit(mTrans))
        return;
    const float s = ScaleFor(Screen::get_width(), Screen::get_height());
    if (s <= 0.0f)
        return;
    const Vector3 scale = mTrans->get_localScale();
    // Writes only on a real difference, so an unchanged screen does not touch the transform each
    // frame.
    if (std::fabs(scale.x - s) > MathUtil::Epsilon || std::fabs(scale.y - s) > MathUtil::Epsilon ||
        std::fabs(scale.z - s) > MathUtil::Epsilon)
        mTrans->set_localScale(Vector3{s, s, s});
}

void UIRoot::ResetList()
{
    g_Roots = nullptr;
}

// An orthographic size is half the visible height. A full viewport on a 720-pixel screen with
// scale 1 gives 360, and the upper half (0.5 to 1) gives 180.
float UIOrthographicCamera::SizeFor(float viewportY, float viewportYMax, int32_t screenHeight, float lossyScaleY)
{
    const float y0 = viewportY * float(screenHeight);
    const float y1 = viewportYMax * float(screenHeight);
    return (y1 - y0) * 0.5f * lossyScaleY;
}

void UIOrthographicCamera::Start()
{
    mCam = get_gameObject()->GetComponent<Camera>();
    mTrans = get_transform();
    if (Object::op_Implicit(mCam))
        mCam->set_orthographic(true);
}

void UIOrthographicCamera::Update()
{
    if (!Object::op_Implicit(mCam) || !Object::op_Implicit(mTrans))
        return;
    const Rect r = mCam->get_rect();
    const float size = SizeFor(r.get_yMin(), r.get_yMax(), Screen::get_height(), mTrans->get_lossyScale().y);
    const float current = mCam->get_orthographicSize();
    // The tolerance grows with the size, about 0.00036 at 360, since float rounding does too. The
    // second term keeps it above zero when both sizes are near zero.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(current), std::fabs(size)), 8.0f * MathUtil::Epsilon);
    if (!(std::fabs(current - size) < tolerance))
        mCam->set_orthographicSize(size);
}

// Some getters are registered under two names, such as activeHeight and effectiveHeight, so both
// have to keep returning the same value.
void UIRoot::Register(script::ClassBuilder& root, script::ClassBuilder& camera)
{
    root.Field("heightMode", &UIRoot::heightMode)
        .Field("designHeight", &UIRoot::designHeight)
        .Field("lowestHeight", &UIRoot::lowestHeight)
        .Field("highestHeight", &UIRoot::highestHeight)
        .Field("mTrans", &UIRoot::mTrans, script::kFieldPrivate)
        .Static("list", &g_Roots)
        .Method("Awake", &UIRoot::Awake, script::kMethodPrivate)
        .Method("OnEnable", &UIRoot::OnEnable, script::kMethodPrivate)
        .Method("OnDisable", &UIRoot::OnDisable, script::kMethodPrivate)
        .Method("Start", &UIRoot::Start, script::kMethodPrivate)
        .Method("Update", &UIRoot::Update, script::kMethodPrivate)
        .Property("activeHeight", &UIRoot::get_effectiveHeight)
        .Property("pixelSizeAdjustment", &UIRoot::get_pixelScale)
        .Property("activeRoots", &UIRoot::get_activeRoots)
        .Property("effectiveHeight", &UIRoot::get_effectiveHeight)
        .Property("pixelScale", &UIRoot::get_pixelScale)
        .Property("pixelScaleWide", &UIRoot::get_pixelScaleWide);
    camera.Field("mCam", &UIOrthographicCamera::mCam, script::kFieldPrivate)
        .Field("mTrans", &UIOrthographicCamera::mTrans, script::kFieldPrivate)
        .Method("Start", &UIOrthographicCamera::Start, script::kMethodPrivate)
        .Method("Update", &UIOrthographicCamera::Update, script::kMethodPrivate);
}
} // namespace zz::ui
