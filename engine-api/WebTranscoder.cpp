// ZazavEngine.WebTranscoder: URL (%XX, '+') and Q (=XX, '_') escaping.
#include <cstring>

#include "engine-api/WWW.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptText.h"

namespace ZazavEngine
{
namespace
{
using Bytes = script::ArrayOf<uint8_t>;

// Goes through a managed string, so the result is a managed byte array that the static tables can
// hold and scripts can read.
Bytes AsciiBytes(const char* text)
{
    return script::Encoding::get_ASCII()->GetBytes(script::StringNew(text));
}

Bytes CopyOf(const uint8_t* data, size_t size)
{
    Bytes out = Bytes::New(int32_t(size));
    // An empty result skips the copy and still returns an array, of length 0.
    if (size > 0)
        std::memcpy(out.Data(), data, size);
    return out;
}

int HexValue(uint8_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c; // any other byte counts as its own code, so more than 15
}
} // namespace

void WebTranscoder::EnsureTables()
{
    // The guard tests the table that is assigned last, so finding it set means the other three are
    // set too. Keep s_QForbidden last if tables are added or reordered.
    if (s_QForbidden)
        return;
    s_UpperHex = AsciiBytes("0123456789ABCDEF");
    s_LowerHex = AsciiBytes("0123456789abcdef");
    s_UrlForbidden = AsciiBytes(kUrlReserved);
    s_QForbidden = AsciiBytes(kQReserved);
}

bool WebTranscoder::ContainsByte(Bytes set, uint8_t b)
{
    const int32_t n = set.Length();
    for (int32_t i = 0; i < n; ++i)
        if (set[i] == b)
            return true;
    return false;
}

// Gives the high digit first: with the upper-case table, 0x2F becomes '2' then 'F'. The caller
// supplies the digits, so hexChars needs 16 entries.
Bytes WebTranscoder::ByteToHex(uint8_t b, Bytes hexChars)
{
    Bytes out = Bytes::New(2);
    out[0] = hexChars[b / 16];
    out[1] = hexChars[b % 16];
    return out;
}

// Reads two digits starting at offset, so the caller must make sure offset + 1 is inside the
// array. "41" gives 4 * 16 + 1 = 65, 'A'. A letter past F spoils the whole pair: 'G' comes back
// from HexValue as 71, and the result is a single '?'.
uint8_t WebTranscoder::HexToByte(Bytes bytes, int32_t offset)
{
    const int high = HexValue(bytes[offset]);
    if (high > 15)
        return '?';
    const int low = HexValue(bytes[offset + 1]);
    if (low > 15)
        return '?';
    return uint8_t(high * 16 + low);
}

Bytes WebTranscoder::Encode(Bytes input, uint8_t escapeChar, uint8_t space, Bytes forbidden, bool uppercase)
{
    if (!input)
        script::RaiseNullReference(nullptr);
    EnsureTables();
    Bytes hex = uppercase ? s_UpperHex : s_LowerHex;
    const int32_t n = input.Length();
    std::string out;
    // A guess between the extremes: the output has n bytes when nothing is escaped and 3n when
    // everything is.
    out.reserve(size_t(n) * 2);
    for (int32_t i = 0; i < n; ++i)
    {
        const uint8_t b = input[i];
        if (b == 0x20)
        {
            out.push_back(char(space));
        }
        else if (b < 0x20 || b > 0x7E || ContainsByte(forbidden, b))
        {
            out.push_back(char(escapeChar));
            out.push_back(char(hex[b / 16]));
            out.push_back(char(hex[b % 16]));
        }
        else
        {
            out.push_back(char(b));
        }
    }
    return CopyOf(reinterpret_cast<const uint8_t*>(out.data()), out.size());
}

// Undoes Encode in one pass and never rescans its output, so "%2b" yields a literal '+' and not a
// space. It needs no tables, because HexToByte works the digits out by arithmetic and takes either
// case.
Bytes WebTranscoder::Decode(Bytes input, uint8_t escapeChar, uint8_t space)
{
    if (!input)
        script::RaiseNullReference(nullptr);
    const int32_t n = input.Length();
    std::string out;
    out.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i)
    {
        const uint8_t b = input[i];
        if (b == space)
        {
            out.push_back(' ');
        }
        else if (b == escapeChar && i + 2 < n)
        {
            out.push_back(char(HexToByte(input, i + 1)));
            i += 2;
        }
        else
        {
            out.push_back(char(b));
        }
    }
    return CopyOf(reinterpret_cast<const uint8_t*>(out.data()), out.size());
}

Bytes WebTranscoder::UrlEncode(Bytes bytes)
{
    // Encode fills the tables as well, but s_UrlForbidden is read here, as an argument, before
    // Encode runs. Without this call the first use would pass an unset table.
    EnsureTables();
    return Encode(bytes, '%', '+', s_UrlForbidden, false);
}

script::String* WebTranscoder::UrlDecode(script::String* text, script::Encoding* encoding)
{
    if (encoding == nullptr)
        script::RaiseNullReference(nullptr);
    // All escapes are turned into bytes before the encoding sees them, so a character spread over
    // several escapes is put together again: with UTF-8, "%c3%a9" becomes one character.
    Bytes decoded = Decode(script::Encoding::get_ASCII()->GetBytes(text), '%', '+');
    return encoding->GetString(decoded);
}

script::String* WebTranscoder::QEncode(script::String* text, script::Encoding* encoding)
{
    if (encoding == nullptr)
        script::RaiseNullReference(nullptr);
    EnsureTables();
    Bytes encoded = Encode(encoding->GetBytes(text), '=', '_', s_QForbidden, true);
    // Encode leaves only bytes from 0x21 to 0x7E here, given '=' and '_' as its marks, so reading
    // them as ASCII loses nothing.
    return script::Encoding::get_ASCII()->GetString(encoded);
}

// Stricter than seven bits: tabs, line breaks and 0x7F fail too. An empty array passes.
bool WebTranscoder::IsSevenBitClean(Bytes bytes)
{
    const int32_t n = bytes.Length();
    for (int32_t i = 0; i < n; ++i)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E)
            return false;
    return true;
}

bool WebTranscoder::IsSevenBitCleanText(script::String* text, script::Encoding* encoding)
{
    if (encoding == nullptr)
        script::RaiseNullReference(nullptr);
    // The answer depends on the encoding as well as the text: plain letters in UTF-16 contain zero
    // bytes and fail.
    return IsSevenBitClean(encoding->GetBytes(text));
}

void RegisterWebTranscoder(script::ImageBuilder& image)
{
    using T = WebTranscoder;
    // Both checks are registered under the name IsSevenBitClean, as overloads told apart by their
    // parameters. Registration doesn't fill the four table fields; the first encoding does.
    image.Class<T>("ZazavEngine", "WebTranscoder")
        .Sealed()
        .Static("upperHexTable", &T::s_UpperHex, script::kFieldPrivate | script::kFieldStatic)
        .Static("lowerHexTable", &T::s_LowerHex, script::kFieldPrivate | script::kFieldStatic)
        .Static("urlReserved", &T::s_UrlForbidden, script::kFieldPrivate | script::kFieldStatic)
        .Static("qReserved", &T::s_QForbidden, script::kFieldPrivate | script::kFieldStatic)
        .Method("UrlEncode", &T::UrlEncode)
        .Method("UrlDecode", &T::UrlDecode)
        .Method("QEncode", &T::QEncode)
        .Method("IsSevenBitClean", &T::IsSevenBitClean)
        .Method("IsSevenBitClean", &T::IsSevenBitCleanText)
        .Method("Encode", &T::Encode)
        .Method("Decode", &T::Decode)
        .Method("ByteToHex", &T::ByteToHex)
        .Method("HexToByte", &T::HexToByte)
        .Method("ContainsByte", &T::ContainsByte);
}
} // namespace ZazavEngine
