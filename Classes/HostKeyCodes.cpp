/*
 * Puts a key-code handler in front of the host run loop's input sink. Key events go to the input
 * manager if one exists, and every event then goes on to the sink that was there before.
 */
#include "Classes/HostKeyCodes.h"

#include <functional>
#include <memory>

#include "Runtime/Input/InputManager.h"
#include "platform/ios/HostApplication.h"

namespace
{
struct KeyCodeSink
{
    std::function<void(const HostInputEvent&)> previous;
    void operator()(const HostInputEvent& e) const
    {
        // "down" and "up" of a key code; the key table drops unknown codes.
        if (e.type == "keycode" && (e.phase == "down" || e.phase == "up"))
            if (InputManager* input = GetInputManagerIfExists(); input != nullptr)
                input->SetKeyState(e.count, e.phase == "down");
        if (previous)
            previous(e);
    }
};
} // namespace

void ConnectHostKeyCodesToInput()
{
    std::function<void(const HostInputEvent&)>& sink = HostRunLoop::main().inputSink;
    // The new sink copies the old one before replacing it.
    if (sink.target<KeyCodeSink>() == nullptr)
        sink = KeyCodeSink{sink};
}
