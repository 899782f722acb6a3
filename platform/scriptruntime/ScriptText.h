// System.Text.Encoding (ASCII, UTF-8, and charsets by name through iconv) and
// System.Uri (RFC 3986 references: parsing, resolution, the absolute text).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace script {

// System.Text.Encoding. ASCII (20127) and UTF-8 (65001) are built in and
// shared; any other charset is converted by glibc's iconv. Bytes an encoding
// cannot decode become U+FFFD (UTF-8, iconv) or '?' (ASCII); characters it
// cannot encode become '?' (U+FFFD's bytes for UTF-8).
class Encoding final : public Object {
public:
    static constexpr int32_t kCodePageASCII = 20127;
    static constexpr int32_t kCodePageUTF8 = 65001;

    static Encoding* get_ASCII();
    static Encoding* get_UTF8();
    // By charset name, case-insensitively. ArgumentNullException for null;
    // ArgumentException "'name' is not a supported encoding name." when no
    // converter exists (also for names holding anything but letters, digits
    // and "-_.:").
    static Encoding* GetEncoding(String* name);
    static Encoding* GetEncoding(std::string_view name);

    int32_t get_CodePage() const { return m_CodePage; }
    String* get_WebName() const { return m_WebName; }
    // ArgumentNullException for null.
    ArrayOf<uint8_t> GetBytes(String* text);
    String* GetString(ArrayOf<uint8_t> bytes);

    // The same for C++ callers.
    std::string Encode(const char16_t* chars, size_t count) const;
    String* Decode(const uint8_t* bytes, size_t count) const;

    int32_t m_CodePage = 0;
    String* m_WebName = nullptr;
    String* m_Charset = nullptr;  // the iconv name; null for the built-in two

    static Encoding* s_ASCII;
    static Encoding* s_UTF8;
};

// System.UriKind.
enum class UriKind : int32_t { RelativeOrAbsolute = 0, Absolute = 1, Relative = 2 };

// System.Uri: the five components of an RFC 3986 reference, each null when
// absent. Control characters make a reference invalid; characters outside
// the URI set (space, non-ASCII as UTF-8, ...) are %-escaped in AbsoluteUri.
// Not sealed: the class library derives from it, and so may the engine API.
class Uri : public Object {
public:
    // UriFormatException (System.UriFormatException) for a text that is no
    // reference of that kind; ArgumentNullException for null.
    static Uri* New(String* text, UriKind kind = UriKind::Absolute);
    // RFC 3986 5.2 resolution of relative against baseUri, which must be
    // absolute (InvalidOperationException otherwise). An absolute relative
    // comes back resolved too (dot segments removed).
    static Uri* New(Uri* baseUri, Uri* relative);
    static bool TryCreate(String* text, UriKind kind, Uri** result);
    // The managed constructor: an absolute reference parsed into this object.
    void Construct(String* text);

    bool get_IsAbsoluteUri() const { return m_IsAbsolute; }
    String* get_OriginalString() const { return m_Original; }
    // InvalidOperationException "This operation is not supported for a relative URI." when relative.
    String* get_AbsoluteUri();
    String* get_Scheme();
    String* get_AbsolutePath();
    String* get_Query();
    String* get_Fragment();
    String* ToString() override;
    // Equal absolute texts.
    bool Equals(Object* other) override;
    int32_t GetHashCode() override;

    String* m_Original = nullptr;
    String* m_Scheme = nullptr;
    String* m_Authority = nullptr;
    String* m_Path = nullptr;  // never null once parsed
    String* m_QueryPart = nullptr;
    String* m_FragmentPart = nullptr;
    bool m_IsAbsolute = false;

private:
    void RequireAbsolute() const;
};

// The plain parts of a reference, for C++ callers and the fuzz target.
struct UriReference {
    bool hasScheme = false, hasAuthority = false, hasQuery = false, hasFragment = false;
    std::string scheme, authority, path, query, fragment;
    std::string Recompose() const;  // RFC 3986 5.3
};
// False (with a message) when the text is no URI reference.
bool ParseUriReference(std::string_view text, UriReference& out, const char** error);
// RFC 3986 5.2.2 (strict); base must have a scheme.
UriReference ResolveUriReference(const UriReference& base, const UriReference& reference);
std::string RemoveDotSegments(std::string_view path);

void RegisterCorlibEncodingUri(ImageBuilder& b);  // Encoding, UriKind, Uri, UriFormatException

}  // namespace script
