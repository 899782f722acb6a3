/*
 * Turns the state of one controller into bits of an input word. Small free functions read one
 * button, or a pair of buttons as an axis, through the engine; AddDefaultBindings ties them to bit
 * numbers, and Poll runs the bindings and ORs what they report over the forced bits. A control has
 * no effect until it is bound. Pressed and released compare two successive polls, so Poll has to
 * run once a frame for them to last one frame.
 */
#include "game/flow/input/GamepadInputSource.h"

#include "engine-api/Input.h"

namespace zz::game
{
namespace
{
// Joystick n's button b is key code 350 + (n - 1) * 20 + b; joystick 0
// (no player set) reads any controller's, key code 330 + b.
bool Button(int32_t joystick, int32_t button)
{
    // Joystick 2, button 3 reads 350 + 20 + 3 = 373. A joystick above 8 reads as not down.
    const int32_t base = joystick <= 0 ? 330 : 350 + (joystick - 1) * 20;
    if (joystick > 8)
        return false;
    return ZazavEngine::Input::GetKeyInt(base + button);
}

// A stick axis from its two direction buttons (the controllers' d-pad and
// the second stick report as buttons here).
float Axis(int32_t joystick, int32_t negative, int32_t positive)
{
    // Both directions down cancel to 0; one alone gives exactly -1 or 1, which is past
    // kAxisThreshold.
    return (Button(joystick, positive) ? 1.0f : 0.0f) - (Button(joystick, negative) ? 1.0f : 0.0f);
}

bool ButtonA(int32_t j)
{
    return Button(j, 0);
}
bool ButtonB(int32_t j)
{
    return Button(j, 1);
}
bool ButtonX(int32_t j)
{
    return Button(j, 2);
}
bool ButtonY(int32_t j)
{
    return Button(j, 3);
}
bool ShoulderLeft(int32_t j)
{
    return Button(j, 4);
}
bool ShoulderRight(int32_t j)
{
    return Button(j, 5);
}
bool TriggerLeft(int32_t j)
{
    return Button(j, 6);
}
bool TriggerRight(int32_t j)
{
    return Button(j, 7);
}
bool Start(int32_t j)
{
    return Button(j, 9);
}
bool Select(int32_t j)
{
    return Button(j, 8);
}
float PadHorizontal(int32_t j)
{
    return Axis(j, 14, 15);
}
float PadVertical(int32_t j)
{
    return Axis(j, 13, 12);
}
float StickHorizontal(int32_t j)
{
    return Axis(j, 16, 17);
}
float StickVertical(int32_t j)
{
    return Axis(j, 19, 18);
}
} // namespace

void GamepadInputSource::AddButton(ButtonFunction function, int32_t bit)
{
    buttonBindings.push_back(ButtonBinding{Mask(bit), function});
}

void GamepadInputSource::AddAxis(AxisFunction function, int32_t negativeBit, int32_t positiveBit)
{
    axisBindings.push_back(AxisBinding{Mask(negativeBit), Mask(positiveBit), function});
}

void GamepadInputSource::AddDefaultBindings()
{
    AddButton(&ButtonA, 7);
    AddButton(&ButtonB, 6);
    AddButton(&ButtonX, 5);
    AddAxis(&PadHorizontal, 2, 3);
    AddAxis(&PadVertical, 0, 1);
    AddButton(&ButtonY, 8);
    AddButton(&ShoulderLeft, 9);
    AddButton(&ShoulderRight, 10);
    AddButton(&TriggerLeft, 11);
    // The second stick shares bits 8 to 11 with Y, both shoulders and the left trigger. Poll ORs
    // the bindings, so either control sets the bit.
    AddAxis(&StickHorizontal, 10, 11);
    AddAxis(&StickVertical, 8, 9);
    AddButton(&Start, kPauseBit);
    AddButton(&Select, 18);
    (void)TriggerRight;
}

void GamepadInputSource::Poll()
{
    stick = ZazavEngine::Vector2{0.0f, 0.0f};
    // Must run before currentBits is rebuilt. Including forcedBits ends the pressed state of a bit
    // forced since the last poll, which has read as pressed since then.
    previousBits = forcedBits | currentBits;
    currentBits = forcedBits;
    for (const AxisBinding& b : axisBindings)
    {
        const float v = b.value != nullptr ? b.value(joystick) : 0.0f;
        if (v == 0.0f)
            continue;
        if (v < -kAxisThreshold)
            currentBits |= b.negativeBits;
        else if (v > kAxisThreshold)
            currentBits |= b.positiveBits;
    }
    for (const ButtonBinding& b : buttonBindings)
    {
        if (b.isDown != nullptr && b.isDown(joystick))
            currentBits |= b.bits;
    }
}

void GamepadInputSource::Reset()
{
    stick = ZazavEngine::Vector2{0.0f, 0.0f};
    // With no current or forced bits left, a button that still reads as down at the next Poll
    // counts as newly pressed.
    currentBits = 0;
    forcedBits = 0;
    if (inputReset != nullptr)
        inputReset();
    else
        ZazavEngine::Input::ResetInputAxes();
}

} // namespace zz::game
