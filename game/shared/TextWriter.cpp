/*
 * Gathers text from UTF-8, UTF-16 and managed strings in one UTF-16 buffer, then hands it out as
 * UTF-8 or as a managed string.
 */
#include "game/shared/TextWriter.h"

#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// UTF-8 to UTF-16; a malformed byte stands for itself (U+FFFD would hide it).
void AppendUtf8(std::u16string& out, std::string_view in)
{
    for (size_t i = 0; i < in.size();)
    {
        auto c = static_cast<unsigned char>(in[i]);
        uint32_t cp = c;
        size_t n = 1;
        // Each branch also checks that the bytes it reads exist, so a lone lead byte at the end,
        // such as C3, goes out as U+00C3.
        if (c >= 0xF0 && i + 3 < in.size())
        {
            cp = ((c & 0x07u) << 18) | ((in[i + 1] & 0x3Fu) << 12) | ((in[i + 2] & 0x3Fu) << 6) | (in[i + 3] & 0x3Fu);
            n = 4;
        }
        else if (c >= 0xE0 && i + 2 < in.size())
        {
            cp = ((c & 0x0Fu) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
            n = 3;
        }
        else if (c >= 0xC0 && i + 1 < in.size())
        {
            cp = ((c & 0x1Fu) << 6) | (in[i + 1] & 0x3Fu);
            n = 2;
        }
        if (cp >= 0x10000)
        {
            // 0x1F600 (bytes F0 9F 98 80) leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
}
} // namespace

TextWriter::TextWriter(int32_t capacity)
{
    // Checked before the cast, which would turn a negative value into a huge size.
    if (capacity < 0)
        script::RaiseArgumentOutOfRange("capacity");
    m_Text.reserve(static_cast<size_t>(capacity));
}

void TextWriter::Write(std::string_view text)
{
    AppendUtf8(m_Text, text);
}
void TextWriter::Write(std::u16string_view text)
{
    m_Text.append(text);
}
void TextWriter::Write(script::String* text)
{
    if (text != nullptr)
        m_Text.append(text->Chars(), static_cast<size_t>(text->Length()));
}
void TextWriter::WriteLine(std::string_view text)
{
    Write(text);
    m_Text.push_back(u'\n');
}
void TextWriter::WriteLine(script::String* text)
{
    // A null string still gets its line end.
    Write(text);
    m_Text.push_back(u'\n');
}
void TextWriter::WriteLine()
{
    m_Text.push_back(u'\n');
}

std::string TextWriter::ToString() const
{
    // Four bytes a unit is more than enough: a single unit needs at most 3, a surrogate pair 4.
    // The returned byte count then trims the buffer.
    std::string out(m_Text.size() * 4, '\0');
    out.resize(script::UTF16ToUTF8(m_Text.data(), static_cast<int32_t>(m_Text.size()), out.data()));
    return out;
}

script::String* TextWriter::ToManagedString() const
{
    return script::StringNewUTF16(m_Text.data(), static_cast<int32_t>(m_Text.size()));
}

std::string StringUtil::Indent(int32_t depth)
{
    if (depth < 0)
        script::RaiseArgumentOutOfRange("count", "Count cannot be less than zero.");
    // Widened before doubling, so a large depth does not overflow int32_t; depth 3 gives 6 spaces.
    return std::string(static_cast<size_t>(depth) * 2, ' ');
}
} // namespace zz::game
