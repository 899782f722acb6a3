/*
 * Keeps the list of connected pads and turns host events into changes of pad state.
 * DeliverHostPadEvent connects a pad, or picks one by its place in the list and disconnects it,
 * sets an element or presses pause. SetElement splits a dotted name and writes the value to the
 * profiles the pad has, while the helpers derive a direction pad's four buttons from its axes. The
 * list is process-wide and has no lock, and controllers() reveals it only while the host class
 * "GCController" exists.
 */
#include "platform/ios/GameController.h"

#include <algorithm>
#include <cstring>

#include "platform/ios/HostApplication.h"

bool g_GCControllerAnswersControllers = true;

namespace
{
std::vector<std::shared_ptr<GCController>>& Pads()
{
    static auto* pads = new std::vector<std::shared_ptr<GCController>>();
    return *pads;
}

void SetButton(GCControllerButtonInput& button, float value)
{
    button.value = value;
    button.pressed = value > 0.0f;
}

// Stores one axis, then derives all four buttons again so that they cannot disagree with the axes.
// With x at -0.5, left gets 0.5 and is pressed, while right gets 0 and is released.
void SetDirection(GCControllerDirectionPad& pad, char axis, float value)
{
    if (axis == 'x')
        pad.xAxis.value = value;
    else
        pad.yAxis.value = value;
    SetButton(pad.right, std::max(0.0f, pad.xAxis.value));
    SetButton(pad.left, std::max(0.0f, -pad.xAxis.value));
    SetButton(pad.up, std::max(0.0f, pad.yAxis.value));
    SetButton(pad.down, std::max(0.0f, -pad.yAxis.value));
}

// "x", "y", or a button name turned into its axis.
bool SetDirectionPart(GCControllerDirectionPad& pad, const std::string& part, float value)
{
    // Opposite buttons share an axis, so the last one set wins: "left" at 1 puts x at -1, and
    // "right" at 0 afterwards brings x to 0 and releases left.
    if (part == "x" || part == "y")
        SetDirection(pad, part[0], value);
    else if (part == "up" || part == "down")
        SetDirection(pad, 'y', part == "up" ? value : -value);
    else if (part == "right" || part == "left")
        SetDirection(pad, 'x', part == "right" ? value : -value);
    else
        return false;
    return true;
}

bool SetVector(GCVector3& v, const std::string& part, float value)
{
    double* field = part == "x" ? &v.x : part == "y" ? &v.y : part == "z" ? &v.z : nullptr;
    if (field != nullptr)
        *field = value;
    return field != nullptr;
}
} // namespace

std::vector<std::shared_ptr<GCController>> GCController::controllers()
{
    // Pads may be connected before the class exists; they wait in the list and appear once it is
    // registered. The result is a copy, so a caller can loop over it while pads come and go.
    if (!HostClassExists("GCController"))
        return {};
    return Pads();
}

bool GCController::SetElement(const std::string& element, float value)
{
    // "dpad.x" splits into "dpad" and "x". Without a dot, find gives npos, so the head is the
    // whole name and the part is empty.
    const size_t dot = element.find('.');
    const std::string head = element.substr(0, dot);
    const std::string part = dot == std::string::npos ? std::string() : element.substr(dot + 1);
    bool set = false;
    // Writes the button on each profile the pad has. The triggers pass null for the standard
    // profile, which lacks them, so a pad with only that profile answers false.
    auto button = [&](GCControllerButtonInput* standard, GCControllerButtonInput* extended) {
        if (m_Standard && standard != nullptr)
            SetButton(*standard, value), set = true;
        if (m_Extended && extended != nullptr)
            SetButton(*extended, value), set = true;
    };
    if (head == "buttonA")
        button(&m_Gamepad.buttonA, &m_ExtendedGamepad.buttonA);
    else if (head == "buttonB")
        button(&m_Gamepad.buttonB, &m_ExtendedGamepad.buttonB);
    else if (head == "buttonX")
        button(&m_Gamepad.buttonX, &m_ExtendedGamepad.buttonX);
    else if (head == "buttonY")
        button(&m_Gamepad.buttonY, &m_ExtendedGamepad.buttonY);
    else if (head == "leftShoulder")
        button(&m_Gamepad.leftShoulder, &m_ExtendedGamepad.leftShoulder);
    else if (head == "rightShoulder")
        button(&m_Gamepad.rightShoulder, &m_ExtendedGamepad.rightShoulder);
    else if (head == "leftTrigger")
        button(nullptr, &m_ExtendedGamepad.leftTrigger);
    else if (head == "rightTrigger")
        button(nullptr, &m_ExtendedGamepad.rightTrigger);
    else if (head == "dpad")
    {
        // Both calls get the same part and so agree on the result, which is why the second may
        // overwrite the first.
        if (m_Standard)
            set = SetDirectionPart(m_Gamepad.dpad, part, value);
        if (m_Extended)
            set = SetDirectionPart(m_ExtendedGamepad.dpad, part, value);
    }
    else if (head == "leftThumbstick" && m_Extended)
        set = SetDirectionPart(m_ExtendedGamepad.leftThumbstick, part, value);
    else if (head == "rightThumbstick" && m_Extended)
        set = SetDirectionPart(m_ExtendedGamepad.rightThumbstick, part, value);
    else if (m_Motion && head == "gravity")
        set = SetVector(m_MotionState.gravity, part, value);
    else if (m_Motion && head == "userAcceleration")
        set = SetVector(m_MotionState.userAcceleration, part, value);
    else if (m_Motion && head == "rotationRate")
        set = SetVector(m_MotionState.rotationRate, part, value);
    else if (m_Motion && head == "attitude")
    {
        GCQuaternion& q = m_MotionState.attitude;
        double* field = part == "x" ? &q.x : part == "y" ? &q.y : part == "z" ? &q.z : part == "w" ? &q.w : nullptr;
        if (field != nullptr)
            *field = value, set = true;
    }
    return set;
}

void GCController::PressPause()
{
    if (controllerPausedHandler)
        controllerPausedHandler(*this);
}

std::shared_ptr<GCController> ConnectHostPad(const std::string& profiles, const std::string& vendor, bool attached)
{
    // Compares whole items between commas, so "extended,motion" matches "motion" but not "ext". At
    // the last item the end is the string's size, and the step past it ends the loop.
    auto has = [&](const char* name) {
        size_t start = 0;
        while (start <= profiles.size())
        {
            size_t end = profiles.find(',', start);
            if (end == std::string::npos)
                end = profiles.size();
            if (profiles.compare(start, end - start, name) == 0)
                return true;
            start = end + 1;
        }
        return false;
    };
    auto pad = std::make_shared<GCController>(has("standard"), has("extended"), has("motion"));
    pad->vendorName = vendor;
    pad->attachedToDevice = attached;
    Pads().push_back(pad);
    return pad;
}

void DisconnectHostPad(const std::shared_ptr<GCController>& pad)
{
    auto& pads = Pads();
    // The pads behind the removed one move down a place, which changes the index that later events
    // must use for them. A pad not in the list changes nothing.
    pads.erase(std::remove(pads.begin(), pads.end(), pad), pads.end());
}

void ResetHostPads()
{
    Pads().clear();
    g_GCControllerAnswersControllers = true;
}

bool DeliverHostPadEvent(const HostInputEvent& e)
{
    if (e.action == "connect")
    {
        ConnectHostPad(e.profiles, e.vendor, e.attached);
        return true;
    }
    auto& pads = Pads();
    // The sign is tested before the cast, as a negative index would turn into a huge unsigned one.
    if (e.pad < 0 || size_t(e.pad) >= pads.size())
        return false;
    // This copy keeps the pad alive while its pause handler runs, even if the handler disconnects
    // it.
    std::shared_ptr<GCController> pad = pads[size_t(e.pad)];
    if (e.action == "disconnect")
        DisconnectHostPad(pad);
    else if (e.action == "set")
        return pad->SetElement(e.element, e.value);
    else if (e.action == "pause")
        pad->PressPause();
    else
        return false;
    return true;
}
