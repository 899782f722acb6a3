/*
 * Converts touches on a pad into a direction, arrow lights and four virtual buttons, and lets a
 * key act on a control. OnPress and OnDrag compute the direction through Track and mark the pad
 * dirty; Step, called each frame through the view, then sends the buttons. A press may also start
 * PressSequence, a coroutine that changes the same direction over several frames and shares the
 * running and pending flags with the touch handlers. The static functions act on the pad that last
 * ran Awake. KeyShortcut works separately, through its own host.
 */
#include "game/flow/input/pad/DirectionPad.h"

#include <algorithm>
#include <cmath>

namespace zz::game
{
DirectionPad::DirectionPad(IDirectionPadView& view_) : view(view_) {}

DirectionPad::~DirectionPad()
{
    // A newer pad may have taken over the instance, and its frame step must then stay registered.
    // The view has to outlive the pad.
    if (instance == this)
    {
        view.UnregisterFrameStep(&FrameStep);
        instance = nullptr;
    }
}

void DirectionPad::Awake()
{
    instance = this;
    if (view.HasCollider())
    {
        radius = view.ColliderWidth() * 0.5f;
        centre = view.InitialKnobPosition();
        travel = view.IntConstant(kTravelKey, kDefaultTravel);
        const int32_t distance = view.IntConstant(kTouchDistanceKey, kDefaultTouchDistance);
        maxTouchDistanceSquared = distance * distance;
        // Truncated to a whole number: an arrow size of 100 with travel 40 gives 2. Zero travel
        // gives 0 instead of dividing by zero.
        unitScale = travel != 0 ? static_cast<int32_t>(view.ArrowSpriteSize() / static_cast<float>(travel)) : 0;
        view.SetColliderEnabled(false);
    }
    knobPosition = centre;
    drawnPosition = centre;
    direction = ZazavEngine::Vector2{0.0f, 0.0f};
    view.RegisterFrameStep(&FrameStep);
}

void DirectionPad::OnEnable()
{
    view.RegisterFrameStep(&FrameStep);
}

void DirectionPad::OnDisable()
{
    view.UnregisterFrameStep(&FrameStep);
}

void DirectionPad::FrameStep()
{
    if (instance != nullptr)
        instance->Step();
}

// Works out the knob position and the direction. A touch that is too far away still updates
// knobPosition, but returns false with direction and drawnPosition unchanged.
bool DirectionPad::Track(ZazavEngine::Vector2 touch)
{
    const float size = view.SpriteSize();
    ZazavEngine::Vector2 local = view.TouchToLocal(touch);
    if (size != 0.0f)
        local = ZazavEngine::Vector2{local.x * radius / size, local.y * radius / size};
    const ZazavEngine::Vector2 offset{local.x - centre.x, local.y - centre.y};
    const float t = static_cast<float>(travel);
    // Each axis is clamped on its own, so with travel 40 an offset of (60, 50) puts the knob at
    // (40, 40). Travel must not be negative, because std::clamp needs ordered limits.
    knobPosition = ZazavEngine::Vector2{centre.x + std::clamp(offset.x, -t, t), centre.y + std::clamp(offset.y, -t, t)};
    if (offset.get_sqrMagnitude() > static_cast<float>(maxTouchDistanceSquared))
        return false;
    direction = offset;
    const float length = direction.get_magnitude();
    // Shortens the vector but keeps its angle: offset (30, 40) has length 50 and becomes (24, 32)
    // for travel 40.
    if (length > t && length > 0.0f)
        direction = ZazavEngine::Vector2{direction.x * t / length, direction.y * t / length};
    drawnPosition = knobPosition;
    return true;
}

// Both limits are inclusive: with unitScale 2 and the default band, lengths from 1 to 2 pass.
bool DirectionPad::InBand() const
{
    const float length = direction.get_magnitude();
    const float unit = static_cast<float>(unitScale);
    return length >= band.x * unit && length <= band.y * unit;
}

void DirectionPad::OnPress(bool down, ZazavEngine::Vector2 touch)
{
    if (down)
    {
        pressed = true;
        if (Track(touch) && InBand())
        {
            // Keeps only the dominant axis, horizontal on a tie, before the sequence starts,
            // because the sequence saves and replays this direction.
            if (std::fabs(direction.x) >= std::fabs(direction.y))
                direction.y = 0.0f;
            else
                direction.x = 0.0f;
            const bool horizontal = direction.x != 0.0f;
            const int32_t wanted = direction.x >= 0.0f ? 1 : 0;
            // Up and down always qualify; a sideways push does so only toward the side the fighter
            // faces.
            if (!horizontal || view.LocalFacing() == wanted)
            {
                // A new press during a running sequence withdraws the pending release but starts
                // no second sequence.
                releasePending = false;
                if (!sequenceRunning)
                {
                    sequenceRunning = true;
                    view.StartRoutine(PressSequence(this));
                }
            }
        }
    }
    else
    {
        pressed = false;
        knobPosition = centre;
        drawnPosition = centre;
        // The sequence still needs the direction, so clearing it is left to its end.
        if (sequenceRunning)
            releasePending = true;
        else
            direction = ZazavEngine::Vector2{0.0f, 0.0f};
    }
    Show();
}

void DirectionPad::OnDrag(ZazavEngine::Vector2 touch)
{
    // A drag cancels a running sequence.
    sequenceRunning = false;
    releasePending = false;
    // The result is ignored: a touch too far away keeps the last accepted direction.
    Track(touch);
    const float length = direction.get_magnitude();
    // Limits the length to 1, so (24, 32) becomes (0.6, 0.8).
    if (length > 1.0f)
        direction = ZazavEngine::Vector2{direction.x / length, direction.y / length};
    Show();
}

void DirectionPad::Show()
{
    UpdateArrows();
    view.MoveKnob(drawnPosition);
    knobHighlight = pressed;
    view.ShowHighlight(knobHighlight);
    dirty = true;
}

void DirectionPad::UpdateArrows()
{
    int32_t lit = kNone;
    if (pressed && InBand())
    {
        // Arrows use the same tie rule as OnPress, so equal parts light a horizontal arrow.
        if (std::fabs(direction.x) >= std::fabs(direction.y))
            lit = direction.x < 0.0f ? kLeft : kRight;
        else
            lit = direction.y < 0.0f ? kDown : kUp;
    }
    view.LightArrow(lit);
}

void DirectionPad::Step()
{
    view.RotateToCamera();
    if (!dirty)
        return;
    // With deadZone 0.25 and unitScale 2 the limit is 0.5, so a direction of (0.6, 0.8) sets both
    // right and up.
    const float dz = deadZone * static_cast<float>(unitScale);
    view.SetButton(2, direction.x < -dz);
    view.SetButton(3, direction.x > dz);
    view.SetButton(1, direction.y < -dz);
    view.SetButton(0, direction.y > dz);
    dirty = false;
}

// Plays the direction as held, neutral, held, with kFramesPerStep frames each. A short tap
// therefore still plays in full. Uses a raw pointer, so the pad must outlive the routine.
script::IEnumerator DirectionPad::PressSequence(DirectionPad* pad)
{
    const ZazavEngine::Vector2 saved = pad->direction;
    for (int32_t i = 0; i < kFramesPerStep; ++i)
        co_yield pad->view.NextFrame();
    // The flag is read again after each wait, because OnDrag may have cleared it; the direction
    // then belongs to the drag.
    if (!pad->sequenceRunning)
        co_return;
    pad->direction = ZazavEngine::Vector2{0.0f, 0.0f};
    pad->dirty = true;
    for (int32_t i = 0; i < kFramesPerStep; ++i)
        co_yield pad->view.NextFrame();
    if (!pad->sequenceRunning)
        co_return;
    pad->direction = saved;
    pad->dirty = true;
    for (int32_t i = 0; i < kFramesPerStep; ++i)
        co_yield pad->view.NextFrame();
    // If the finger lifted meanwhile, the release is carried out now; otherwise the direction
    // stays held.
    if (pad->sequenceRunning && pad->releasePending)
    {
        pad->direction = ZazavEngine::Vector2{0.0f, 0.0f};
        pad->dirty = true;
    }
    pad->sequenceRunning = false;
    pad->releasePending = false;
}

void DirectionPad::SetMode(int32_t mode)
{
    DirectionPad* pad = instance;
    if (pad == nullptr)
        return;
    pad->mode = mode;
    // Other modes are stored but leave the sprite alone, so going 1, 3, 1 sets no sprite.
    if (mode != pad->shownMode && (mode == 1 || mode == 2))
    {
        const std::string sprite = mode == 2 ? kModeTwoSprite : kModeOneSprite;
        if (!sprite.empty())
            pad->view.SetKnobSprite(sprite);
        pad->shownMode = mode;
    }
    // Releases the four directions at once, so none stays down across the mode change.
    for (int32_t b = 0; b < 4; ++b)
        pad->view.SetButton(b, false);
}

void DirectionPad::Hide()
{
    if (instance != nullptr)
        instance->view.Hide();
}

void DirectionPad::ShowKnobCollider()
{
    if (instance != nullptr)
        instance->view.SetColliderEnabled(true);
}

void DirectionPad::PressButtonSeven(bool down)
{
    if (instance != nullptr)
        instance->view.SetButton(7, down);
}

// ---------------------------------------------------------------------------
// KeyShortcut

bool KeyShortcut::IsModifierActive()
{
    // Either key of a pair is enough. An unknown modifier value disables the shortcut.
    switch (modifier)
    {
    case kNoModifier:
        return true;
    case kShift:
        return host.GetKey(303) || host.GetKey(304);
    case kControl:
        return host.GetKey(305) || host.GetKey(306);
    case kAlt:
        return host.GetKey(307) || host.GetKey(308);
    default:
        return false;
    }
}

void KeyShortcut::Start()
{
    isInputField = host.HasTextInput();
    // The host keeps a raw pointer to this object, which must therefore stay alive and in place
    // while the handler can be called.
    if (isInputField)
        host.AddSubmitHandler([](void* self) { static_cast<KeyShortcut*>(self)->OnSubmit(); }, this);
}

void KeyShortcut::OnSubmit()
{
    // Submitting with the shortcut's own key would select the field again when that key comes up;
    // the flag makes Update skip that one key-up.
    if (host.CurrentKey() == key && IsModifierActive())
        ignoreNextUp = true;
}

void KeyShortcut::Update()
{
    if (key == 0 || !IsModifierActive())
        return;
    if (action == kSelect)
    {
        if (host.GetKeyUp(key))
        {
            if (!isInputField || (!ignoreNextUp && !host.InputHasFocus()))
                host.SelectThis();
            ignoreNextUp = false;
        }
        return;
    }
    if (host.InputHasFocus())
        return;
    // Must come before Press, Release and Click, with ClearTouch after them, so they run while the
    // keyboard touch is set. A down and an up in one frame are both handled, in that order.
    host.AimKeyboardTouch();
    if (host.GetKeyDown(key))
        host.Press();
    if (host.GetKeyUp(key))
    {
        host.Release();
        host.Click();
    }
    host.ClearTouch();
}

} // namespace zz::game
