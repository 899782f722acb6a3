/*
 * Passes text between the game and the clipboard plug-in's two function pointers, either of which
 * may be null. Each read or write also replaces the cached text.
 */
#include "game/services/ClipboardHelper.h"

#include <cstdlib>

#include "game/services/NativePlugins.h"

namespace zz::game
{
ClipboardHelper* ClipboardHelper::Instance()
{
    if (s_Instance == nullptr)
        s_Instance = new ClipboardHelper();
    return s_Instance;
}

void ClipboardHelper::DestroyInstance()
{
    delete s_Instance;
    s_Instance = nullptr;
}

std::optional<std::string> ClipboardHelper::GetText()
{
    char* bytes = _GetClipboardText != nullptr ? _GetClipboardText() : nullptr;
    if (bytes == nullptr)
        text.reset();
    else
    {
        text = std::string(bytes);
        // The plug-in hands over a malloc buffer, so it is freed once copied.
        std::free(bytes);
    }
    return text;
}

void ClipboardHelper::SetText(const std::optional<std::string>& value)
{
    text = value;
    if (_SetClipboardText != nullptr)
        _SetClipboardText(value ? value->c_str() : nullptr);
}
} // namespace zz::game
