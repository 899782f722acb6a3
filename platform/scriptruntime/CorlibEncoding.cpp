// System.Text.Encoding: the built-in ASCII and UTF-8 encodings and charsets
// by name through glibc's iconv.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptText.h"

namespace script {

// Converts between UTF-16 strings and bytes for scripts. GetEncoding returns one of two cached
// built-in encodings or a new object that holds a charset name iconv accepts. A null m_Charset
// marks a built-in encoding, and Encode and Decode branch on it: built-in ones use the loops
// written here, others open a converter for the length of the call. In both directions bad input
// is replaced, not reported as an error.
Encoding* Encoding::s_ASCII = nullptr;
Encoding* Encoding::s_UTF8 = nullptr;

namespace {

constexpr char16_t kReplacement = 0xFFFD;

struct KnownCharset {
    const char* name;
    int32_t codePage;
};
// Code pages of the charsets a server is likely to name; others report 0.
constexpr KnownCharset kKnownCharsets[] = {
    {"iso-8859-1", 28591}, {"latin1", 28591},       {"iso-8859-2", 28592}, {"iso-8859-15", 28605},
    {"windows-1250", 1250}, {"windows-1251", 1251}, {"windows-1252", 1252}, {"utf-16", 1200},
    {"utf-16le", 1200},     {"utf-16be", 1201},     {"utf-32", 12000},      {"koi8-r", 20866},
    {"shift_jis", 932},     {"euc-jp", 51932},      {"gb2312", 936},        {"big5", 950},
};

// Changes only the letters A to Z, independent of the locale, so the result can be compared with
// the lower-case names in this file.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

Encoding* NewEncoding(int32_t codePage, const char* webName, const char* charset) {
    auto* e = New<Encoding>();
    e->m_CodePage = codePage;
    e->m_WebName = StringNew(webName);
    e->m_Charset = charset ? StringNew(charset) : nullptr;
    return e;
}

// Expects a code point that is not a surrogate, which ForEachCodePoint ensures. U+20AC takes the
// three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

// Code points of UTF-16 text; a lone surrogate is U+FFFD.
template <class F>
void ForEachCodePoint(const char16_t* chars, size_t count, F&& f) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t c = chars[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // counts as a lone one.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && chars[i + 1] >= 0xDC00 && chars[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The second argument is the number of units used.
            f(0x10000 + ((c - 0xD800) << 10) + (chars[i + 1] - 0xDC00u), 2);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            f(kReplacement, 1);
        } else {
            f(c, 1);
        }
    }
}

void AppendUtf16(std::u16string& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(char16_t(cp));
    } else {
        // Taking off 0x10000 leaves 20 bits, ten for each half: 0x1F600 becomes 0xF600 and then
        // D83D DE00.
        cp -= 0x10000;
        out.push_back(char16_t(0xD800 + (cp >> 10)));
        out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
    }
}

// UTF-8 to UTF-16; each maximal ill-formed subpart becomes one U+FFFD.
std::u16string DecodeUtf8(const uint8_t* p, size_t n) {
    std::u16string out;
    // Enough for any input: a sequence of up to three bytes yields one unit, one of four bytes
    // yields two, and each replacement uses up at least one byte.
    out.reserve(n);
    size_t i = 0;
    while (i < n) {
        uint8_t b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int need = 0;
        uint32_t cp = 0;
        // Range allowed for the next continuation byte. Some lead bytes narrow it for the first
        // one; the loop then restores the full range.
        uint8_t lo = 0x80, hi = 0xBF;
        // C0 and C1 are left out because they could only start overlong forms of ASCII; they fall
        // to the last branch.
        if (b >= 0xC2 && b <= 0xDF) { need = 1; cp = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) {
            need = 2; cp = b & 0x0F;
            // After E0 a byte below A0 would be an overlong form, and after ED a byte above 9F
            // would encode a surrogate.
            if (b == 0xE0) lo = 0xA0;
            if (b == 0xED) hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3; cp = b & 0x07;
            // After F0 a byte below 90 would be overlong, and after F4 a byte above 8F would pass
            // U+10FFFF.
            if (b == 0xF0) lo = 0x90;
            if (b == 0xF4) hi = 0x8F;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            if (j >= n || p[j] < lo || p[j] > hi) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[j] & 0x3F);
            lo = 0x80;
            hi = 0xBF;
        }
        // The offending byte is not consumed, so it is examined again as a lead byte: E2 82 41
        // gives one U+FFFD and then the letter A.
        if (!ok) {
            out.push_back(kReplacement);
            i = j;  // the valid prefix is consumed with the lead byte
            continue;
        }
        AppendUtf16(out, cp);
        i = j;
    }
    return out;
}

// Owns one iconv descriptor and closes it on destruction. An unknown charset does not throw; ok()
// turns false, and it has to be checked before Run.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_Cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(m_Cd);
    }
    bool ok() const { return m_Cd != reinterpret_cast<iconv_t>(-1); }
    // Converts all input; on an invalid or unconvertible unit calls onBad
    // with the output so far and skips `skip` input bytes.
    template <class OnBad>
    void Run(const char* in, size_t inLeft, std::string& out, size_t skip, OnBad&& onBad) {
        char buffer[4096];
        char* src = const_cast<char*>(in);
        while (inLeft > 0) {
            char* dst = buffer;
            size_t dstLeft = sizeof buffer;
            size_t r = iconv(m_Cd, &src, &inLeft, &dst, &dstLeft);
            // Appended before the error test, because iconv may have converted some input before
            // it stopped.
            out.append(buffer, size_t(dst - buffer));
            if (r == size_t(-1)) {
                // Only the local buffer is full. iconv has already advanced src and inLeft, so the
                // next round goes on from there.
                if (errno == E2BIG) continue;
                // EILSEQ or EINVAL (truncated input): replace one unit.
                size_t step = std::min(skip, inLeft);
                // A skip of 2 means UTF-16 input. Without this step an unconvertible pair would be
                // replaced twice, once for each half. The unit is copied out because src need not
                // be aligned for char16_t.
                if (skip == 2 && inLeft >= 4) {  // a surrogate pair is one character
                    char16_t c;
                    std::memcpy(&c, src, 2);
                    if (c >= 0xD800 && c <= 0xDBFF) step = 4;
                }
                onBad(out);
                src += step;
                inLeft -= step;
            }
        }
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        // With null input iconv writes whatever a stateful charset needs to return to its initial
        // state, such as the closing escape sequence of ISO-2022-JP.
        iconv(m_Cd, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, size_t(dst - buffer));
    }

private:
    iconv_t m_Cd;
};

bool IsCharsetName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.' || c == ':';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

// Made on first use and then shared, so repeated calls return the same object.
Encoding* Encoding::get_ASCII() {
    if (s_ASCII == nullptr) s_ASCII = NewEncoding(kCodePageASCII, "us-ascii", nullptr);
    return s_ASCII;
}

Encoding* Encoding::get_UTF8() {
    if (s_UTF8 == nullptr) s_UTF8 = NewEncoding(kCodePageUTF8, "utf-8", nullptr);
    return s_UTF8;
}

Encoding* Encoding::GetEncoding(String* name) {
    if (name == nullptr) RaiseArgumentNull("name");
    char* utf8 = StringToCString(name);
    // Copied so that the C buffer can be freed before the overload below gets a chance to raise.
    std::string text(utf8);
    free(utf8);
    return GetEncoding(std::string_view(text));
}

Encoding* Encoding::GetEncoding(std::string_view name) {
    const std::string lower = Lower(name);
    if (lower == "us-ascii" || lower == "ascii" || lower == "ansi_x3.4-1968" || lower == "iso646-us" ||
        lower == "us")
        return get_ASCII();
    if (lower == "utf-8" || lower == "utf8") return get_UTF8();
    // Only plain names reach iconv: no "//TRANSLIT" or other suffixes.
    if (IsCharsetName(lower)) {
        // Opened only to learn whether iconv knows the name; it is closed at the end of this
        // block. The Encoding keeps the name and opens a converter again for each call.
        Iconv probe("UTF-16LE", lower.c_str());
        if (probe.ok()) {
            int32_t codePage = 0;
            for (const KnownCharset& k : kKnownCharsets)
                if (lower == k.name) codePage = k.codePage;
            // Not cached: asking twice for the same charset gives two objects.
            return NewEncoding(codePage, lower.c_str(), lower.c_str());
        }
    }
    const std::string message = "'" + std::string(name) + "' is not a supported encoding name.";
    RaiseArgument(message.c_str(), "name");
}

std::string Encoding::Encode(const char16_t* chars, size_t count) const {
    std::string out;
    if (m_Charset == nullptr) {
        out.reserve(count);
        const bool ascii = m_CodePage == kCodePageASCII;
        // The callback runs once per code point, so in ASCII a surrogate pair becomes a single
        // question mark, not two.
        ForEachCodePoint(chars, count, [&](uint32_t cp, int) {
            if (ascii) out.push_back(cp < 0x80 ? char(cp) : '?');
            else AppendUtf8(out, cp);
        });
        return out;
    }
    char* name = StringToCString(m_Charset);
    Iconv cd(name, "UTF-16LE");
    free(name);
    if (!cd.ok()) RaiseNotSupported("The encoding's converter is no longer available.");
    // The length is given in bytes, two per unit, and a bad unit is skipped as a whole to keep the
    // input aligned on units.
    cd.Run(reinterpret_cast<const char*>(chars), count * 2, out, 2, [](std::string& o) { o.push_back('?'); });
    return out;
}

String* Encoding::Decode(const uint8_t* bytes, size_t count) const {
    if (m_Charset == nullptr) {
        if (m_CodePage == kCodePageASCII) {
            std::u16string text(count, u'\0');
            // Works byte by byte, so the text has as many units as there are bytes, with a
            // question mark for each byte from 0x80 up.
            for (size_t i = 0; i < count; ++i) text[i] = bytes[i] < 0x80 ? bytes[i] : u'?';
            return StringNewUTF16(text.data(), int32_t(text.size()));
        }
        std::u16string text = DecodeUtf8(bytes, count);
        return StringNewUTF16(text.data(), int32_t(text.size()));
    }
    char* name = StringToCString(m_Charset);
    Iconv cd("UTF-16LE", name);
    free(name);
    if (!cd.ok()) RaiseNotSupported("The encoding's converter is no longer available.");
    std::string out;
    cd.Run(reinterpret_cast<const char*>(bytes), count, out, 1, [](std::string& o) {
        // U+FFFD in little-endian UTF-16, low byte first, to match the converter's output. One
        // input byte is skipped for each replacement.
        o.push_back(char(0xFD));
        o.push_back(char(0xFF));
    });
    // The converter and the replacement both write whole two-byte units, so halving the byte count
    // gives the length.
    return StringNewUTF16(reinterpret_cast<const char16_t*>(out.data()), int32_t(out.size() / 2));
}

ArrayOf<uint8_t> Encoding::GetBytes(String* text) {
    if (text == nullptr) RaiseArgumentNull("s");
    const std::string bytes = Encode(text->Chars(), size_t(text->Length()));
    auto array = ArrayOf<uint8_t>::New(int32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(array.Data(), bytes.data(), bytes.size());
    return array;
}

String* Encoding::GetString(ArrayOf<uint8_t> bytes) {
    if (!bytes) RaiseArgumentNull("bytes");
    // An empty array passes null with a count of 0, so its data pointer is not asked for.
    return Decode(bytes.Length() ? bytes.Data() : nullptr, size_t(bytes.Length()));
}

void RegisterCorlibEncoding(ImageBuilder& b) {
    using E = Encoding;
    // The cast on GetEncoding selects the String overload; the one taking a string_view is for C++
    // callers. Both caches are registered as statics because the collector finds static references
    // only through registration.
    b.Class<E>("System.Text", "Encoding")
        .Serializable()
        .Field("codePage", &E::m_CodePage, kFieldPrivate)
        .Field("web_name", &E::m_WebName, kFieldPrivate)
        .Field("charset", &E::m_Charset, kFieldPrivate)
        .Static("asciiEncoding", &E::s_ASCII, kFieldPrivate | kFieldStatic)
        .Static("utf8Encoding", &E::s_UTF8, kFieldPrivate | kFieldStatic)
        .Property("ASCII", &E::get_ASCII)
        .Property("UTF8", &E::get_UTF8)
        .Property("CodePage", &E::get_CodePage)
        .Property("WebName", &E::get_WebName)
        .Method("GetEncoding", static_cast<Encoding* (*)(String*)>(&E::GetEncoding))
        .Method("GetBytes", &E::GetBytes)
        .Method("GetString", &E::GetString);
}

}  // namespace script
