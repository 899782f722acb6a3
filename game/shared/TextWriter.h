#pragma once

// TextWriter: the in-memory text of the game's dumps and reports, with "\n"
// line ends on every platform; Clear keeps the reserved capacity, so one
// writer serves report after report without regrowing. StringUtil::Indent:
// two spaces per level. Length counts UTF-16 units, as the managed string
// the text becomes. One thread at a time.

#include <cstdint>
#include <string>
#include <string_view>

namespace script
{
class String;
}

namespace zz::game
{
class TextWriter
{
public:
    // The simulation debug report's initial capacity, in characters.
    static constexpr int32_t kReportCapacity = 0x80000;

    TextWriter() = default;
    // A negative capacity raises argument-out-of-range.
    explicit TextWriter(int32_t capacity);

    void Write(std::string_view text); // UTF-8
    void Write(std::u16string_view text);
    void Write(script::String* text); // null appends nothing
    void WriteLine(std::string_view text);
    void WriteLine(script::String* text);
    void WriteLine();

    int32_t Length() const { return static_cast<int32_t>(m_Text.size()); }
    size_t Capacity() const { return m_Text.capacity(); }
    void Clear() { m_Text.clear(); }

    std::string ToString() const; // UTF-8
    script::String* ToManagedString() const;
    const std::u16string& Text() const { return m_Text; }

private:
    std::u16string m_Text;
};

struct StringUtil
{
    // 2 x depth spaces; a negative depth raises argument-out-of-range.
    static std::string Indent(int32_t depth);
};
} // namespace zz::game
