// System.Uri: RFC 3986 references (Appendix B split, checked scheme, port
// and characters), resolution (5.2) and recomposition (5.3).
#include <cstring>

#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptText.h"

namespace script {

namespace {

// These messages have static storage, so ParseUriReference can hand one back through its error
// pointer and the pointer stays valid after it returns. The kFormat ones end up in a
// UriFormatException, while kRelativeNotSupported goes with an invalid-operation error.
constexpr const char* kFormatUndetermined = "Invalid URI: The format of the URI could not be determined.";
constexpr const char* kFormatInvalidChars = "Invalid URI: The URI contains invalid characters.";
constexpr const char* kFormatInvalidPort = "Invalid URI: Invalid port specified.";
constexpr const char* kFormatEmpty = "Invalid URI: The URI is empty.";
constexpr const char* kFormatRelativeIsAbsolute =
    "A relative URI cannot be created because the 'uriString' parameter represents an absolute URI.";
constexpr const char* kRelativeNotSupported = "This operation is not supported for a relative URI.";

// Plain ASCII ranges, independent of the locale; a UTF-8 byte of 0x80 or above matches neither
// test, whether char is signed or not.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A letter first, then letters, digits, '+', '-' or '.'. One letter is enough, so "C:\dir" parses
// as scheme "c" with path "\dir", while "1a:x" is refused.
bool IsScheme(std::string_view s) {
    if (s.empty() || !IsAlpha(s[0])) return false;
    for (char c : s)
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

// The port after the last ':' of the host part (outside an IP literal) must be digits.
bool PortIsValid(std::string_view authority) {
    // User info is cut off first, because the ':' in "user:pw@host" does not introduce a port.
    size_t at = authority.rfind('@');
    std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
    size_t close = host.rfind(']');
    size_t colon = host.rfind(':');
    // A last ':' before the closing bracket belongs to the address: "[::1]" has no port,
    // "[::1]:80" has one. An empty port as in "host:" passes, since the loop below then has
    // nothing to check.
    if (colon == std::string_view::npos || (close != std::string_view::npos && colon < close)) return true;
    for (char c : host.substr(colon + 1))
        if (!IsDigit(c)) return false;
    return true;
}

// The buffer from StringToCString belongs to the caller, so it is copied and freed here and no raw
// pointer gets out.
std::string ToUtf8(String* s) {
    char* c = StringToCString(s);
    std::string out(c ? c : "");
    free(c);
    return out;
}

String* OrNull(bool present, const std::string& text) { return present ? StringNew(text.c_str()) : nullptr; }

[[noreturn]] void RaiseUriFormat(const char* message) {
    Raise(ExceptionFromName(GetCorlib(), "System", "UriFormatException", message));
}

// Characters outside RFC 3986's unreserved, reserved and '%' set, escaped.
std::string EscapeForText(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // '%' counts as allowed, so an existing "%20" passes through and is not escaped twice.
        // strchr also matches the terminating NUL of its list, which is why the next line tests
        // for zero separately.
        const bool allowed = IsAlpha(char(c)) || IsDigit(char(c)) || std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
        if (allowed && c != 0) {
            out.push_back(char(c));
        } else {
            // Escaping works byte by byte on UTF-8, so a two-byte character such as C3 A9 becomes
            // "%C3%A9". The unsigned loop variable keeps c >> 4 within 0 to 15.
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// Sets every stored part from a split reference. Being absolute means nothing more than having a
// scheme, and the path is set even when it is empty, unlike the four optional parts.
void FillFromReference(Uri* uri, const UriReference& r, String* original) {
    uri->m_Original = original;
    uri->m_IsAbsolute = r.hasScheme;
    uri->m_Scheme = OrNull(r.hasScheme, r.scheme);
    uri->m_Authority = OrNull(r.hasAuthority, r.authority);
    uri->m_Path = StringNew(r.path.c_str());
    uri->m_QueryPart = OrNull(r.hasQuery, r.query);
    uri->m_FragmentPart = OrNull(r.hasFragment, r.fragment);
}

Uri* FromReference(const UriReference& r, String* original) {
    auto* uri = New<Uri>();
    FillFromReference(uri, r, original);
    return uri;
}

// Inverse of FillFromReference: each has-flag is recovered from whether the string is null.
// m_Original is not consulted, so the result reflects the normalized parts.
UriReference ToReference(const Uri* uri) {
    UriReference r;
    r.hasScheme = uri->m_Scheme != nullptr;
    r.hasAuthority = uri->m_Authority != nullptr;
    r.hasQuery = uri->m_QueryPart != nullptr;
    r.hasFragment = uri->m_FragmentPart != nullptr;
    if (r.hasScheme) r.scheme = ToUtf8(uri->m_Scheme);
    if (r.hasAuthority) r.authority = ToUtf8(uri->m_Authority);
    r.path = ToUtf8(uri->m_Path);
    if (r.hasQuery) r.query = ToUtf8(uri->m_QueryPart);
    if (r.hasFragment) r.fragment = ToUtf8(uri->m_FragmentPart);
    return r;
}

}  // namespace

bool ParseUriReference(std::string_view text, UriReference& out, const char** error) {
    out = UriReference{};
    // Only control characters are refused here. Spaces and non-ASCII bytes are accepted and get
    // escaped later by EscapeForText.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {  // CR, LF and friends never pass into a request line
            *error = kFormatInvalidChars;
            return false;
        }
    }
    size_t pos = 0;
    size_t colon = text.find(':');
    size_t firstDelim = text.find_first_of("/?#");
    // A ':' ends a scheme only if it comes before the first '/', '?' or '#', so "a/b:c" and
    // "?t=1:2" stay relative.
    if (colon != std::string_view::npos && (firstDelim == std::string_view::npos || colon < firstDelim)) {
        std::string_view scheme = text.substr(0, colon);
        if (!IsScheme(scheme)) {
            // A first segment with ':' that is no scheme is no relative path either.
            *error = kFormatUndetermined;
            return false;
        }
        out.hasScheme = true;
        out.scheme.assign(scheme);
        // Lower case gives one stored form, so Uri::Equals treats "HTTP:" and "http:" alike. The
        // authority keeps its case.
        for (char& c : out.scheme)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        pos = colon + 1;
    }
    if (text.substr(pos, 2) == "//") {
        size_t end = text.find_first_of("/?#", pos + 2);
        if (end == std::string_view::npos) end = text.size();
        out.hasAuthority = true;
        out.authority.assign(text.substr(pos + 2, end - pos - 2));
        if (!PortIsValid(out.authority)) {
            *error = kFormatInvalidPort;
            return false;
        }
        pos = end;
    }
    size_t end = text.find_first_of("?#", pos);
    if (end == std::string_view::npos) end = text.size();
    out.path.assign(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == '?') {
        // Only '#' ends a query, so a further '?' is part of it: "?a?b#c" gives the query "a?b".
        end = text.find('#', pos);
        if (end == std::string_view::npos) end = text.size();
        out.hasQuery = true;
        out.query.assign(text.substr(pos + 1, end - pos - 1));
        pos = end;
    }
    if (pos < text.size() && text[pos] == '#') {
        out.hasFragment = true;
        out.fragment.assign(text.substr(pos + 1));
    }
    return true;
}

// Moves segments from input to output and resolves the dots on the way. For "/a/b/../c" the output
// grows to "/a/b", the ".." takes it back to "/a", and the result is "/a/c". Each branch shortens
// input, so the loop ends. rfind(x, 0) == 0 is a starts-with test.
std::string RemoveDotSegments(std::string_view in) {
    std::string input(in);
    std::string output;
    while (!input.empty()) {
        if (input.rfind("../", 0) == 0) {
            input.erase(0, 3);
        } else if (input.rfind("./", 0) == 0) {
            input.erase(0, 2);
        } else if (input.rfind("/./", 0) == 0) {
            input.erase(0, 2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.rfind("/../", 0) == 0 || input == "/..") {
            // Size 3 is the bare "/..", which must leave a trailing "/". Otherwise the first three
            // characters go and the next '/' stays. With output already empty nothing is removed,
            // so "/../a" becomes "/a".
            input = input.size() == 3 ? std::string("/") : input.substr(3);
            size_t slash = output.rfind('/');
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (input == "." || input == "..") {
            input.clear();
        } else {
            // The search skips a leading '/', so that slash moves along with its segment and at
            // least one character is consumed.
            size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            if (next == std::string::npos) next = input.size();
            output.append(input, 0, next);
            input.erase(0, next);
        }
    }
    return output;
}

// Expects a base with a scheme; Uri::New checks that before calling. The base fragment is never
// carried over.
UriReference ResolveUriReference(const UriReference& base, const UriReference& r) {
    UriReference t;
    t.hasScheme = true;
    if (r.hasScheme) {
        t = r;
        t.path = RemoveDotSegments(r.path);
        return t;
    }
    t.scheme = base.scheme;
    if (r.hasAuthority) {
        t.hasAuthority = true;
        t.authority = r.authority;
        t.path = RemoveDotSegments(r.path);
        t.hasQuery = r.hasQuery;
        t.query = r.query;
    } else {
        t.hasAuthority = base.hasAuthority;
        t.authority = base.authority;
        // An empty path keeps the base path as it is. "?x" replaces the base query, whereas "" or
        // "#f" inherits it.
        if (r.path.empty()) {
            t.path = base.path;
            t.hasQuery = r.hasQuery || base.hasQuery;
            t.query = r.hasQuery ? r.query : base.query;
        } else {
            if (r.path[0] == '/') {
                t.path = RemoveDotSegments(r.path);
            } else {
                std::string merged;
                if (base.hasAuthority && base.path.empty()) {
                    merged = "/" + r.path;
                } else {
                    // What follows the last '/' of the base is dropped: "/a/b" with "../c" merges
                    // to "/a/../c", which then reduces to "/c".
                    size_t slash = base.path.rfind('/');
                    merged = (slash == std::string::npos ? std::string() : base.path.substr(0, slash + 1)) + r.path;
                }
                t.path = RemoveDotSegments(merged);
            }
            t.hasQuery = r.hasQuery;
            t.query = r.query;
        }
    }
    t.hasFragment = r.hasFragment;
    t.fragment = r.fragment;
    return t;
}

std::string UriReference::Recompose() const {
    std::string out;
    if (hasScheme) out += scheme + ":";
    if (hasAuthority) out += "//" + authority;
    out += path;
    if (hasQuery) out += "?" + query;
    if (hasFragment) out += "#" + fragment;
    return out;
}

Uri* Uri::New(String* text, UriKind kind) {
    if (text == nullptr) RaiseArgumentNull("uriString");
    const std::string utf8 = ToUtf8(text);
    UriReference r;
    const char* error = nullptr;
    if (!ParseUriReference(utf8, r, &error)) RaiseUriFormat(error);
    // Empty text fails only for UriKind::Absolute; the other kinds accept it as an empty relative
    // reference.
    if (kind == UriKind::Absolute && !r.hasScheme) RaiseUriFormat(utf8.empty() ? kFormatEmpty : kFormatUndetermined);
    if (kind == UriKind::Relative && r.hasScheme) RaiseUriFormat(kFormatRelativeIsAbsolute);
    // A relative path keeps its "../" segments, because they have meaning only once
    // ResolveUriReference merges them with a base.
    if (r.hasScheme) r.path = RemoveDotSegments(r.path);
    return FromReference(r, text);
}

// Bound as ".ctor", so the object already exists: the text is parsed into a temporary Uri and its
// fields are copied. If parsing raises, this object has not been changed.
void Uri::Construct(String* text) {
    Uri* parsed = New(text, UriKind::Absolute);
    m_Original = parsed->m_Original;
    m_Scheme = parsed->m_Scheme;
    m_Authority = parsed->m_Authority;
    m_Path = parsed->m_Path;
    m_QueryPart = parsed->m_QueryPart;
    m_FragmentPart = parsed->m_FragmentPart;
    m_IsAbsolute = parsed->m_IsAbsolute;
}

bool Uri::Equals(Object* other) {
    if (!other || !ClassIsSubclassOf(other->GetClass(), ClassOf<Uri>(), false)) return false;
    return ToUtf8(ToString()) == ToUtf8(static_cast<Uri*>(other)->ToString());
}

// Hashes the same text that Equals compares, so equal URIs hash alike; changing one means changing
// the other.
int32_t Uri::GetHashCode() {
    String* text = ToString();
    return text ? text->GetHashCode() : 0;
}

Uri* Uri::New(Uri* baseUri, Uri* relative) {
    if (baseUri == nullptr) RaiseArgumentNull("baseUri");
    if (relative == nullptr) RaiseArgumentNull("relativeUri");
    baseUri->RequireAbsolute();
    UriReference t = ResolveUriReference(ToReference(baseUri), ToReference(relative));
    return FromReference(t, StringNew(t.Recompose().c_str()));
}

// Applies the same checks as New(text, kind) but answers false with a null *result where New
// raises. A rule added to one must be added to the other.
bool Uri::TryCreate(String* text, UriKind kind, Uri** result) {
    *result = nullptr;
    if (text == nullptr) return false;
    const std::string utf8 = ToUtf8(text);
    UriReference r;
    const char* error = nullptr;
    if (!ParseUriReference(utf8, r, &error)) return false;
    if ((kind == UriKind::Absolute && !r.hasScheme) || (kind == UriKind::Relative && r.hasScheme)) return false;
    if (r.hasScheme) r.path = RemoveDotSegments(r.path);
    *result = FromReference(r, text);
    return true;
}

void Uri::RequireAbsolute() const {
    if (!m_IsAbsolute) RaiseInvalidOperation(kRelativeNotSupported);
}

// Rebuilt from the parts instead of m_Original, so it shows the lower-case scheme and the path
// without dot segments.
String* Uri::get_AbsoluteUri() {
    RequireAbsolute();
    return StringNew(EscapeForText(ToReference(this).Recompose()).c_str());
}

String* Uri::get_Scheme() {
    RequireAbsolute();
    return m_Scheme;
}

String* Uri::get_AbsolutePath() {
    RequireAbsolute();
    return StringNew(EscapeForText(ToUtf8(m_Path)).c_str());
}

String* Uri::get_Query() {
    RequireAbsolute();
    // The '?' is part of the result: an absent query gives "", an empty one "?". The temporary
    // string lives to the end of the statement, so c_str() is valid during StringNew.
    return StringNew(m_QueryPart ? EscapeForText("?" + ToUtf8(m_QueryPart)).c_str() : "");
}

String* Uri::get_Fragment() {
    RequireAbsolute();
    return StringNew(m_FragmentPart ? EscapeForText("#" + ToUtf8(m_FragmentPart)).c_str() : "");
}

String* Uri::ToString() { return m_IsAbsolute ? get_AbsoluteUri() : m_Original; }

void RegisterCorlibEncoding(ImageBuilder& b);

void RegisterCorlibEncodingUri(ImageBuilder& b) {
    constexpr uint32_t kCtorFlags = kMethodPublic | kMethodHideBySig | kMethodSpecialName | kMethodRTSpecialName;
    RegisterCorlibEncoding(b);
    // The parent is looked up by name in this image, so FormatException has to be registered
    // earlier. RaiseUriFormat later finds this class by name too.
    b.Class("System", "UriFormatException").Parent(ClassFromName(b.GetImage(), "System", "FormatException")).Serializable();
    b.Enum<UriKind>("System", "UriKind")
        .Constant("RelativeOrAbsolute", 0)
        .Constant("Absolute", 1)
        .Constant("Relative", 2);
    // Script field names differ from the members behind them, for example "source" for m_Original.
    // Renaming a member leaves the script name alone.
    b.Class<Uri>("System", "Uri")
        .Serializable()
        .Field("source", &Uri::m_Original, kFieldPrivate)
        .Field("scheme", &Uri::m_Scheme, kFieldPrivate)
        .Field("authority", &Uri::m_Authority, kFieldPrivate)
        .Field("path", &Uri::m_Path, kFieldPrivate)
        .Field("query", &Uri::m_QueryPart, kFieldPrivate)
        .Field("fragment", &Uri::m_FragmentPart, kFieldPrivate)
        .Field("isAbsoluteUri", &Uri::m_IsAbsolute, kFieldPrivate)
        .Property("IsAbsoluteUri", &Uri::get_IsAbsoluteUri)
        .Property("OriginalString", &Uri::get_OriginalString)
        .Property("AbsoluteUri", &Uri::get_AbsoluteUri)
        .Property("Scheme", &Uri::get_Scheme)
        .Property("AbsolutePath", &Uri::get_AbsolutePath)
        .Property("Query", &Uri::get_Query)
        .Property("Fragment", &Uri::get_Fragment)
        .Method(".ctor", &Uri::Construct, kCtorFlags)
        .VirtualMethod("ToString", &Uri::ToString)
        .VirtualMethod("Equals", &Uri::Equals)
        .VirtualMethod("GetHashCode", &Uri::GetHashCode);
}

}  // namespace script
