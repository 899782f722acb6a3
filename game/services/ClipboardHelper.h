#pragma once

// The system's general pasteboard as text for the game's screens, through
// the clipboard plug-in's entry points. One instance, made on first use
// (again after the previous one was destroyed). Main thread only.

#include <optional>
#include <string>

namespace zz::game
{
class ClipboardHelper
{
public:
    static constexpr const char* kObjectName = "ClipboardHelper";

    static ClipboardHelper* Instance();
    // The carrier object was destroyed: the next Instance makes a new one.
    static void DestroyInstance();

    // Reads the pasteboard; none when it holds no string (or without the plug-in).
    std::optional<std::string> GetText();
    // Stores and writes the text; none empties the pasteboard.
    void SetText(const std::optional<std::string>& value);

    const std::optional<std::string>& get_text() const { return text; }
    void set_text(std::optional<std::string> value) { text = std::move(value); }

    std::optional<std::string> text;

private:
    static inline ClipboardHelper* s_Instance = nullptr;
};
} // namespace zz::game
