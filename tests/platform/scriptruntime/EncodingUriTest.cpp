// The core library's encodings (ASCII, UTF-8, iconv charsets) and URI
// references (parsing, RFC 3986 resolution, format errors).
#include "tests/platform/scriptruntime/TestClasses.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/scriptruntime/ScriptText.h"

using namespace script;
using fixture::ClassNameOf;
using fixture::MessageOf;
using fixture::Raised;
using fixture::RuntimeTest;
using fixture::Utf8;

namespace {

// Copies the array into a vector, so that the expectations compare contents and print them on
// failure.
std::vector<uint8_t> BytesOf(ArrayOf<uint8_t> a) { return std::vector<uint8_t>(a.Data(), a.Data() + a.Length()); }

ArrayOf<uint8_t> ArrayFrom(const std::vector<uint8_t>& v) {
    auto a = ArrayOf<uint8_t>::New(int32_t(v.size()));
    // The data pointer of an empty vector may be null, which memcpy does not accept even for a
    // size of zero.
    if (!v.empty()) std::memcpy(a.Data(), v.data(), v.size());
    return a;
}

// The length is passed along and not found by a terminator, and the text stays UTF-16, so a lone
// surrogate reaches the encoder unchanged.
String* U16(const std::u16string& s) { return StringNewUTF16(s.data(), int32_t(s.size())); }
std::u16string CharsOf(String* s) { return std::u16string(s->Chars(), size_t(s->Length())); }

using EncodingTest = RuntimeTest;

TEST_F(EncodingTest, BuiltInEncodingsAreSharedAndNamed) {
    Encoding* ascii = Encoding::get_ASCII();
    Encoding* utf8 = Encoding::get_UTF8();
    EXPECT_EQ(ascii, Encoding::get_ASCII());
    EXPECT_EQ(ascii->get_CodePage(), 20127);
    EXPECT_EQ(Utf8(ascii->get_WebName()), "us-ascii");
    EXPECT_EQ(utf8->get_CodePage(), 65001);
    EXPECT_EQ(Utf8(utf8->get_WebName()), "utf-8");
    // A lookup by name returns the same shared object as the getter, and the case of the name does
    // not matter.
    EXPECT_EQ(Encoding::GetEncoding(StringNew("UTF-8")), utf8);
    EXPECT_EQ(Encoding::GetEncoding(StringNew("US-ASCII")), ascii);
    // They survive a collection: the class's statics hold them.
    Collect();
    EXPECT_EQ(Utf8(Encoding::get_UTF8()->get_WebName()), "utf-8");
}

TEST_F(EncodingTest, Utf8RoundTripsAndReplacesIllFormedInput) {
    Encoding* utf8 = Encoding::get_UTF8();
    const std::u16string text = u"a\u00e9\u20ac\U0001F600";
    ArrayOf<uint8_t> bytes = utf8->GetBytes(U16(text));
    // The letter takes one byte, the e acute two, the euro sign three and the surrogate pair four,
    // ten in all.
    EXPECT_EQ(BytesOf(bytes), (std::vector<uint8_t>{'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(CharsOf(utf8->GetString(bytes)), text);
    // A lone surrogate encodes as U+FFFD; a truncated sequence, an overlong
    // form and a stray continuation byte each decode to one U+FFFD.
    EXPECT_EQ(BytesOf(utf8->GetBytes(U16(std::u16string(1, char16_t(0xD800))))), (std::vector<uint8_t>{0xEF, 0xBF, 0xBD}));
    // E2 82 is cut short by the x and gives one U+FFFD, and the x itself is kept. C0, AF and 80
    // then give one each, which makes the three at the end.
    EXPECT_EQ(CharsOf(utf8->GetString(ArrayFrom({0xE2, 0x82, 'x', 0xC0, 0xAF, 0x80}))), u"\uFFFDx\uFFFD\uFFFD\uFFFD");
}

TEST_F(EncodingTest, AsciiTurnsEverythingOutsideSevenBitsIntoQuestionMarks) {
    Encoding* ascii = Encoding::get_ASCII();
    // The emoji is two UTF-16 units but becomes a single question mark, so five units encode to
    // four bytes.
    EXPECT_EQ(BytesOf(ascii->GetBytes(U16(u"a\u00e9\U0001F600z"))), (std::vector<uint8_t>{'a', '?', '?', 'z'}));
    EXPECT_EQ(Utf8(ascii->GetString(ArrayFrom({'h', 0xE9, 'i'}))), "h?i");
}

TEST_F(EncodingTest, CharsetsByNameGoThroughIconv) {
    Encoding* latin1 = Encoding::GetEncoding(StringNew("ISO-8859-1"));
    EXPECT_EQ(latin1->get_CodePage(), 28591);
    EXPECT_EQ(Utf8(latin1->get_WebName()), "iso-8859-1");
    EXPECT_EQ(CharsOf(latin1->GetString(ArrayFrom({'c', 'a', 'f', 0xE9}))), u"caf\u00e9");
    // Latin-1 has the e acute but no euro sign, so the latter falls back to a question mark and
    // does not raise.
    EXPECT_EQ(BytesOf(latin1->GetBytes(U16(u"caf\u00e9\u20ac"))), (std::vector<uint8_t>{'c', 'a', 'f', 0xE9, '?'}));
    Encoding* cp1252 = Encoding::GetEncoding(StringNew("windows-1252"));
    EXPECT_EQ(CharsOf(cp1252->GetString(ArrayFrom({0x80}))), u"\u20ac");
    // An invalid byte of a multi-byte charset becomes U+FFFD, the rest decodes.
    Encoding* sjis = Encoding::GetEncoding(StringNew("Shift_JIS"));
    // 82 A0 is one two-byte character. After the invalid FF the decoder goes on with the next
    // byte, so the b is not lost.
    EXPECT_EQ(CharsOf(sjis->GetString(ArrayFrom({'a', 0x82, 0xA0, 0xFF, 'b'}))), u"a\u3042\uFFFDb");
}

TEST_F(EncodingTest, UnknownOrMalformedNamesRaise) {
    // The list includes names with a quote, a space and an iconv-style suffix. They must be
    // refused as names even where iconv itself would understand the suffix, and the message
    // repeats the name as given.
    for (const char* name : {"no-such-charset", "utf-8\"", "UTF-8//TRANSLIT", "", "latin1 x"}) {
        Object* e = Raised([&] { Encoding::GetEncoding(StringNew(name)); });
        EXPECT_EQ(ClassNameOf(e), "System.ArgumentException") << name;
        EXPECT_EQ(MessageOf(e), std::string("'") + name + "' is not a supported encoding name.") << name;
    }
    EXPECT_EQ(ClassNameOf(Raised([] { Encoding::GetEncoding(static_cast<String*>(nullptr)); })),
              "System.ArgumentNullException");
    EXPECT_EQ(ClassNameOf(Raised([] { Encoding::get_UTF8()->GetBytes(nullptr); })), "System.ArgumentNullException");
    // A default-constructed ArrayOf is a null array, which is an error, unlike an array of length
    // zero.
    EXPECT_EQ(ClassNameOf(Raised([] { Encoding::get_UTF8()->GetString(ArrayOf<uint8_t>()); })),
              "System.ArgumentNullException");
}

using UriTest = RuntimeTest;

// RFC 3986 5.4: the normal and abnormal examples against its base.
TEST_F(UriTest, ResolutionFollowsRfc3986Examples) {
    const std::pair<const char*, const char*> cases[] = {
        {"g:h", "g:h"}, {"g", "http://a/b/c/g"}, {"./g", "http://a/b/c/g"}, {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"}, {"//g", "http://g"}, {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"}, {"g#s", "http://a/b/c/g#s"}, {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"}, {"g;x", "http://a/b/c/g;x"}, {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"}, {".", "http://a/b/c/"}, {"./", "http://a/b/c/"}, {"..", "http://a/b/"},
        {"../", "http://a/b/"}, {"../g", "http://a/b/g"}, {"../..", "http://a/"}, {"../../", "http://a/"},
        {"../../g", "http://a/g"}, {"../../../g", "http://a/g"}, {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"}, {"/../g", "http://a/g"}, {"g.", "http://a/b/c/g."}, {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."}, {"..g", "http://a/b/c/..g"}, {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"}, {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"}, {"g;x=1/../y", "http://a/b/c/y"}, {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
    };
    // The base path is /b/c/d;p, and merging drops its last segment. For "../g" that gives
    // /b/c/../g, which reduces to /b/g.
    Uri* base = Uri::New(StringNew("http://a/b/c/d;p?q"), UriKind::Absolute);
    for (const auto& [reference, expected] : cases) {
        // The kind is left open because "g:h" has a scheme of its own and so is absolute.
        Uri* relative = Uri::New(StringNew(reference), UriKind::RelativeOrAbsolute);
        EXPECT_EQ(Utf8(Uri::New(base, relative)->get_AbsoluteUri()), expected) << reference;
    }
}

TEST_F(UriTest, ParsingSplitsTheFiveComponents) {
    Uri* uri = Uri::New(StringNew("HTTP://user@host:8080/p/a%20th?q=1#frag"));
    EXPECT_TRUE(uri->get_IsAbsoluteUri());
    // The scheme is lower-cased when read back, while get_OriginalString keeps the capitals.
    EXPECT_EQ(Utf8(uri->get_Scheme()), "http");
    EXPECT_EQ(Utf8(uri->m_Authority), "user@host:8080");
    EXPECT_EQ(Utf8(uri->get_AbsolutePath()), "/p/a%20th");
    // The query and fragment include their leading ? and #.
    EXPECT_EQ(Utf8(uri->get_Query()), "?q=1");
    EXPECT_EQ(Utf8(uri->get_Fragment()), "#frag");
    EXPECT_EQ(Utf8(uri->get_OriginalString()), "HTTP://user@host:8080/p/a%20th?q=1#frag");
    // Characters outside the URI set are escaped in the absolute text.
    EXPECT_EQ(Utf8(Uri::New(StringNew("http://h/a b\xc3\xa9"))->get_AbsoluteUri()), "http://h/a%20b%C3%A9");
    Uri* relative = Uri::New(StringNew("../x?y"), UriKind::Relative);
    EXPECT_FALSE(relative->get_IsAbsoluteUri());
    EXPECT_EQ(Utf8(relative->ToString()), "../x?y");
}

TEST_F(UriTest, BadReferencesRaiseTheFormatError) {
    // In order: a path and an empty text where an absolute URI is required, a letter in the port,
    // line breaks in the path, a scheme starting with a digit, and an absolute URI where a
    // relative one is required.
    const std::pair<const char*, UriKind> bad[] = {
        {"/relative/only", UriKind::Absolute},  {"", UriKind::Absolute},
        {"http://h:80x/", UriKind::Absolute},   {"http://h/\r\nSet-Cookie: x", UriKind::RelativeOrAbsolute},
        {"1http:x", UriKind::RelativeOrAbsolute}, {"http://h/", UriKind::Relative},
    };
    for (const auto& entry : bad) {
        const char* text = entry.first;
        const UriKind kind = entry.second;
        Object* e = Raised([&] { Uri::New(StringNew(text), kind); });
        EXPECT_EQ(ClassNameOf(e), "System.UriFormatException") << text;
        EXPECT_TRUE(ClassDerivesFrom(ObjectGetClass(e), ClassFromName(GetCorlib(), "System", "FormatException")));
        // The pointer starts as a non-null marker that is not dereferenced, so the check below
        // proves that TryCreate writes null on failure and does not leave the variable alone.
        Uri* out = reinterpret_cast<Uri*>(1);
        EXPECT_FALSE(Uri::TryCreate(StringNew(text), kind, &out)) << text;
        EXPECT_EQ(out, nullptr);
    }
    Uri* relative = Uri::New(StringNew("x"), UriKind::Relative);
    // A relative reference has no absolute text to return, and for the same reason it cannot serve
    // as the base of another one.
    EXPECT_EQ(ClassNameOf(Raised([&] { relative->get_AbsoluteUri(); })), "System.InvalidOperationException");
    EXPECT_EQ(ClassNameOf(Raised([&] { Uri::New(relative, relative); })), "System.InvalidOperationException");
    EXPECT_EQ(ClassNameOf(Raised([] { Uri::New(static_cast<String*>(nullptr)); })), "System.ArgumentNullException");
}

}  // namespace
