// Downloads: form bodies and boundaries, URL and Q escaping, response
// headers and text decoding, redirects, and the WWW handle's calls. Python's
// email, email.header and urllib.parse read what the classes wrote.

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine-api/WWW.h"
#include "platform/scriptruntime/ScriptText.h"
#include "tests/engine-api/EngineApiFixture.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_WWW_PEER_SCRIPT;

namespace
{
using engine_api_test::ClassNameOf;
using engine_api_test::MessageOf;
using engine_api_test::Raised;
using engine_api_test::Utf8;
using Bytes = script::ArrayOf<uint8_t>;
using ZazavEngine::HeaderDictionary;
using ZazavEngine::WebForm;
using ZazavEngine::WebTranscoder;
using ZazavEngine::WWW;

// --- fakes of the engine's calls ---------------------------------------------

int g_Draws = 0;
// The bounds of each draw, so that the boundary test can check the range asked for as well as the
// characters made from it.
std::vector<std::pair<int32_t, int32_t>> g_DrawArgs;
// Replaces chance with a fixed sequence and ignores the bounds when choosing a result. Its values
// suit a caller asking for 48 up to but excluding 110, which
// TheBoundaryMapsFortyDrawsOntoDigitsAndLetters checks.
int32_t FakeRandomRangeInt(int32_t min, int32_t max)
{
    g_DrawArgs.emplace_back(min, max);
    return 48 + (g_Draws++ % 62); // 48 ... 109, then again
}

// One request as the engine received it. The two flags keep a null array apart from an empty one,
// a difference that body and headers alone would lose.
struct InitCall
{
    std::string url;
    bool hasBody = false;
    std::string body;
    bool hasHeaders = false;
    std::vector<std::string> headers;
};
std::vector<InitCall> g_Inits;
int g_Handle = 0;
// Copies the arguments out of managed memory, so the record stays readable whatever happens to the
// arrays. The non-null handle makes the WWW object look like one with a running request.
void FakeInitWWW(WWW* self, script::String* url, script::Array* postData, script::Array* headers)
{
    InitCall call{Utf8(url)};
    if (postData != nullptr)
    {
        call.hasBody = true;
        // Takes the length from the array and not from a terminator, so a body containing NUL
        // bytes is recorded whole.
        call.body.assign(static_cast<const char*>(postData->Data()), size_t(postData->Length()));
    }
    if (headers != nullptr)
    {
        call.hasHeaders = true;
        for (int32_t i = 0; i < headers->Length(); ++i)
            call.headers.push_back(Utf8(static_cast<script::String*>(script::ArrayGetReference(headers, i))));
    }
    g_Inits.push_back(call);
    self->m_Ptr = &g_Handle;
}

ZazavEngine::Hash128 g_CachedHash{};
// Starts at a value that no test passes, so an expected CRC of 0 can be met just by a call that
// really arrived.
uint32_t g_CachedCrc = 0xDEAD;
// Copies the hash through the pointer during the call; keeping the pointer itself would tie the
// check to the caller's storage.
void FakeInternalCallWWW(WWW* self, script::String*, ZazavEngine::Hash128* hash, uint32_t crc)
{
    g_CachedHash = *hash;
    g_CachedCrc = crc;
    self->m_Ptr = &g_Handle;
}

// The cancel argument of each release in order: 1 came from Dispose, 0 from the finalizer.
std::vector<int32_t> g_Destroys;
bool g_DestroyRaises = false;
// Records the release and clears the handle before it may raise, so a failing release is still
// counted and leaves the object without a handle.
void FakeDestroyWWW(WWW* self, int32_t cancel)
{
    g_Destroys.push_back(cancel);
    self->m_Ptr = nullptr;
    if (g_DestroyRaises)
        script::RaiseInvalidOperation("destroy failed");
}

// While this is false the request counts as unfinished, and reading its text or headers raises.
bool g_Done = true;
int32_t FakeIsDone(WWW*)
{
    return g_Done ? 1 : 0;
}
std::string g_HeaderText;
script::String* FakeHeaders(WWW*)
{
    return script::StringNewLength(g_HeaderText.data(), g_HeaderText.size());
}
std::string g_Bytes;
// Builds a new array from g_Bytes on each call, so a test can change the download between two
// reads of the same WWW object.
script::Array* FakeBytes(WWW*)
{
    Bytes a = Bytes::New(int32_t(g_Bytes.size()));
    if (!g_Bytes.empty())
        std::memcpy(a.Data(), g_Bytes.data(), g_Bytes.size());
    return a.Get();
}

class WWWTest : public engine_api_test::EngineApiTest
{
protected:
    // Resets the state that the fakes share, including the draw counter; without that, a boundary
    // would depend on which tests ran earlier.
    void SetUp() override
    {
        EngineApiTest::SetUp();
        script::AddInternalCall("ZazavEngine.Random::RandomRangeInt", &FakeRandomRangeInt);
        script::AddInternalCall("ZazavEngine.WWW::InitWWW", &FakeInitWWW);
        script::AddInternalCall("ZazavEngine.WWW::INTERNAL_CALL_WWW", &FakeInternalCallWWW);
        script::AddInternalCall("ZazavEngine.WWW::DestroyWWW", &FakeDestroyWWW);
        script::AddInternalCall("ZazavEngine.WWW::get_isDone", &FakeIsDone);
        script::AddInternalCall("ZazavEngine.WWW::get_responseHeadersString", &FakeHeaders);
        script::AddInternalCall("ZazavEngine.WWW::get_bytes", &FakeBytes);
        g_Draws = 0;
        g_DrawArgs.clear();
        g_Inits.clear();
        g_Destroys.clear();
        g_DestroyRaises = false;
        g_Done = true;
        g_HeaderText.clear();
        g_Bytes.clear();
    }
};

// --- helpers -------------------------------------------------------------------

script::String* S(const char* utf8)
{
    return script::StringNew(utf8);
}

// Copies the bytes unchanged, with no text conversion, so values that are not valid UTF-8 can be
// used as data. An empty string gives an empty array, not a null one.
Bytes BytesFrom(const std::string& s)
{
    Bytes a = Bytes::New(int32_t(s.size()));
    if (!s.empty())
        std::memcpy(a.Data(), s.data(), s.size());
    return a;
}

// The raw bytes of an array as a string, without decoding. A null array becomes "<null>", so it
// cannot pass for an empty one.
std::string Text(Bytes a)
{
    return a ? std::string(reinterpret_cast<const char*>(a.Data()), size_t(a.Length())) : std::string("<null>");
}

// The UTF-8 of a managed text, NUL characters included.
std::string Utf8Bytes(script::String* s)
{
    return Text(script::Encoding::get_UTF8()->GetBytes(s));
}

std::string Hex(const std::string& s)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: as a signed char, 0xe9 would be negative and c >> 4 would index
    // before the table. Here it gives 14 and 9, so "e9".
    for (unsigned char c : s)
    {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// Returns "<missing>" for an absent key, which keeps it apart from a header whose value is empty.
std::string HeaderOf(HeaderDictionary* headers, const char* key)
{
    script::String* value = nullptr;
    return headers->TryGetValue(S(key), value) ? Utf8(value) : std::string("<missing>");
}

// Runs the Python peer in mode on request; the parsed JSON answer.
rapidjson::Document Peer(const char* mode, const rapidjson::Document& request)
{
    // The file names depend on the mode alone, so a second call with the same mode overwrites the
    // files of the first.
    const std::string base = testing::TempDir() + "/www_peer_" + mode;
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        request.Accept(writer);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before Python opens it.
        std::ofstream(base + ".in.json", std::ios::binary) << buffer.GetString();
    }
    const std::string command =
        std::string("python3 ") + ZZ_WWW_PEER_SCRIPT + " " + mode + " " + base + ".in.json " + base + ".out.json";
    rapidjson::Document answer;
    // A failed run is reported here and answered with an empty array. Callers must assert the size
    // before they index, which then ends the test cleanly.
    if (std::system(command.c_str()) != 0)
    {
        ADD_FAILURE() << "the Python peer failed: " << command;
        answer.SetArray();
        return answer;
    }
    std::stringstream text;
    text << std::ifstream(base + ".out.json", std::ios::binary).rdbuf();
    answer.Parse(text.str().c_str());
    EXPECT_FALSE(answer.HasParseError());
    return answer;
}

// Copies the text into the allocator of d, so the value may outlive s but not d. The explicit
// length keeps embedded NUL characters.
rapidjson::Value Str(const std::string& s, rapidjson::Document& d)
{
    return rapidjson::Value(s.c_str(), rapidjson::SizeType(s.size()), d.GetAllocator());
}

// --- forms ---------------------------------------------------------------------

TEST_F(WWWTest, TextFieldsMakeAnUrlEncodedBodyWithLowerCaseEscapes)
{
    WebForm* form = WebForm::New();
    form->AddFieldInt(S("a"), 1);
    form->AddField(S("b"), S("x y"));
    // The body can be read between additions: a later get_data covers the earlier fields and the
    // new one.
    EXPECT_EQ(Text(form->get_data()), "a=1&b=x+y");
    form->AddField(S("c&d"), S("\xc3\xa9=%"));
    // Name and value are both escaped: & becomes %26, the two UTF-8 bytes of the accented letter
    // become %c3%a9, = becomes %3d and % becomes %25.
    EXPECT_EQ(Text(form->get_data()), "a=1&b=x+y&c%26d=%c3%a9%3d%25");
    HeaderDictionary* headers = form->get_headers();
    EXPECT_EQ(headers->get_Count(), 1);
    EXPECT_EQ(HeaderOf(headers, "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(Text(WebForm::New()->get_data()), "");
    // A text field records its charset; another encoding gives its bytes.
    form->AddFieldEncoded(S("l"), S("\xc3\xa9"), script::Encoding::GetEncoding(S("ISO-8859-1")));
    EXPECT_EQ(Utf8(form->types->get_Item(0)), "text/plain; charset=\"utf-8\"");
    EXPECT_EQ(Utf8(form->types->get_Item(3)), "text/plain; charset=\"iso-8859-1\"");
    // Index 3 is the fourth field added. In ISO-8859-1 the letter takes the single byte E9 instead
    // of the two bytes of UTF-8.
    EXPECT_EQ(Text(form->formData->get_Item(3)), "\xe9");
}

TEST_F(WWWTest, TheBoundaryMapsFortyDrawsOntoDigitsAndLetters)
{
    WebForm* first = WebForm::New();
    // Draws 48 to 87 in order. The first ten are the codes of the digits themselves, the next 26
    // (58 to 83) are moved up to A to Z, and 84 to 87 become a to d. A wrong shift would let
    // punctuation between these ranges slip in.
    EXPECT_EQ(Text(first->boundary), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcd");
    ASSERT_EQ(g_DrawArgs.size(), 40u);
    // The upper bound is exclusive, so 48 to 109 gives 62 values, one for each digit and each
    // letter in both cases.
    for (const auto& args : g_DrawArgs)
        EXPECT_EQ(args, std::make_pair(48, 110));
    // The next form continues with the rest of the 62 draws, then wraps.
    EXPECT_EQ(Text(WebForm::New()->boundary), "efghijklmnopqrstuvwxyz0123456789ABCDEFGH");
    EXPECT_EQ(g_Draws, 80);
}

TEST_F(WWWTest, PngNeedsMoreThanTheEightByteSignature)
{
    const std::string signature("\x89PNG\r\n\x1a\n", 8);
    WebForm* form = WebForm::New();
    form->AddBinaryData(S("eight"), BytesFrom(signature));
    // One byte beyond the signature is enough to be taken for PNG, and the generated file name
    // follows the type: .png here, .dat for the eight-byte data.
    form->AddBinaryData(S("nine"), BytesFrom(signature + "x"));
    Bytes given = BytesFrom("abc");
    form->AddBinaryDataNamed(S("own"), given, S("f.bin"), S("text/x-own"));
    EXPECT_EQ(Utf8(form->types->get_Item(0)), "application/octet-stream");
    EXPECT_EQ(Utf8(form->fileNames->get_Item(0)), "eight.dat");
    EXPECT_EQ(Utf8(form->types->get_Item(1)), "image/png");
    EXPECT_EQ(Utf8(form->fileNames->get_Item(1)), "nine.png");
    EXPECT_EQ(Utf8(form->fileNames->get_Item(2)), "f.bin");
    EXPECT_EQ(form->formData->get_Item(2).Get(), given.Get()); // the caller's array, not a copy

    WebForm* broken = WebForm::New();
    // Null data raises partway through: the form is already marked as containing files, but no
    // field name has been added. AFormWithoutFieldsStillClosesItsMultipartBody builds on that
    // state.
    EXPECT_EQ(ClassNameOf(Raised([&] { broken->AddBinaryData(S("x"), Bytes()); })), "System.NullReferenceException");
    EXPECT_TRUE(broken->containsFiles);
    EXPECT_EQ(broken->fieldNames->get_Count(), 0);
}

TEST_F(WWWTest, PythonsEmailParserReadsTheMultipartBodyBack)
{
    WebForm* form = WebForm::New();
    std::string binary;
    // All 256 byte values, so that any text conversion, line-end change or stop at NUL inside the
    // body would show.
    for (int i = 0; i < 256; ++i)
        binary.push_back(char(i));
    binary += "\r\n--" + Text(form->boundary).substr(0, 10); // a boundary prefix inside the data
    form->AddBinaryData(S("blob"), BytesFrom(binary));
    form->AddField(S("plain"), S("x y"));
    // Spaces, quotes and a non-ASCII letter in a field name cannot stand as they are inside the
    // quoted header parameter, so this name has to be Q encoded.
    form->AddField(S("caf\xc3\xa9 \"q\""), S("v\xc3\xa9"));
    // The name contains "=?", which opens an encoded word in mail headers; it must still read back
    // literally. The empty value checks a part without any data.
    form->AddField(S("a=?b"), S(""));
    // The null type asks the form to detect one. These nine bytes are the PNG signature and one
    // more, so image/png is expected.
    form->AddBinaryDataNamed(S("pic"), BytesFrom(std::string("\x89PNG\r\n\x1a\n!", 9)), S("\xe5\x9b\xbe.png"), nullptr);
    const std::string body = Text(form->get_data());
    const std::string boundary = Text(form->boundary);
    // The layout: each part opens with CRLF, two hyphens and the boundary;
    // the body closes with the boundary and two hyphens.
    EXPECT_EQ(body.rfind("\r\n--" + boundary + "\r\n", 0), 0u);
    // 48 is the length of the closing line: CRLF (2), two hyphens (2), the boundary (40), two
    // hyphens (2) and CRLF (2).
    EXPECT_EQ(body.substr(body.size() - 48), "\r\n--" + boundary + "--\r\n");
    EXPECT_NE(body.find("name=\"plain\"\r\n"), std::string::npos); // plain ASCII stays verbatim
    // In a Q encoded name the space becomes _ and the quote =22. The digits are upper case here,
    // unlike the lower-case escapes of a URL encoded body.
    EXPECT_NE(body.find("name=\"=?utf-8?Q?caf=C3=A9_=22q=22?=\""), std::string::npos);

    rapidjson::Document request(rapidjson::kObjectType);
    request.AddMember("contentType", Str(HeaderOf(form->get_headers(), "Content-Type"), request),
                      request.GetAllocator());
    // Sent as hex, because a JSON string cannot carry arbitrary bytes such as those of the blob.
    request.AddMember("body", Str(Hex(body), request), request.GetAllocator());
    rapidjson::Document parts = Peer("multipart", request);
    ASSERT_TRUE(parts.IsArray());
    // Also proves that the boundary prefix hidden in the blob did not split it into a further
    // part.
    ASSERT_EQ(parts.Size(), 5u);
    struct Expected
    {
        const char* name;
        const char* filename;
        const char* type;
        std::string data;
    };
    // In the order the fields were added. A null file name means that the part must not carry one
    // at all, as for the text fields.
    const Expected expected[] = {
        {"blob", "blob.dat", "application/octet-stream", binary},
        {"plain", nullptr, "text/plain; charset=\"utf-8\"", "x y"},
        {"caf\xc3\xa9 \"q\"", nullptr, "text/plain; charset=\"utf-8\"", "v\xc3\xa9"},
        {"a=?b", nullptr, "text/plain; charset=\"utf-8\"", ""},
        {"pic", "\xe5\x9b\xbe.png", "image/png", std::string("\x89PNG\r\n\x1a\n!", 9)},
    };
    for (rapidjson::SizeType i = 0; i < 5; ++i)
    {
        const rapidjson::Value& part = parts[i];
        EXPECT_STREQ(part["name"].GetString(), expected[i].name) << i;
        if (expected[i].filename == nullptr)
            EXPECT_TRUE(part["filename"].IsNull()) << i;
        else
            EXPECT_STREQ(part["filename"].GetString(), expected[i].filename) << i;
        EXPECT_STREQ(part["type"].GetString(), expected[i].type) << i;
        // The peer returns the data as hex too, so the comparison covers NUL and invalid UTF-8
        // bytes.
        EXPECT_EQ(part["data"].GetString(), Hex(expected[i].data)) << i;
    }
    EXPECT_EQ(HeaderOf(form->get_headers(), "Content-Type"), "multipart/form-data; boundary=\"" + boundary + "\"");
}

TEST_F(WWWTest, AFormWithoutFieldsStillClosesItsMultipartBody)
{
    WebForm* form = WebForm::New();
    // Leaves a form that is marked as multipart but has no fields, since the flag is set before
    // the null data raises.
    EXPECT_EQ(ClassNameOf(Raised([&] { form->AddBinaryData(S("x"), Bytes()); })), "System.NullReferenceException");
    EXPECT_EQ(Text(form->get_data()), "\r\n--" + Text(form->boundary) + "--\r\n");
}

// --- escaping -----------------------------------------------------------------

TEST_F(WWWTest, UnescapeURLDecodesPlusAndPercentAndKeepsTheRest)
{
    script::String* plain = S("no escapes here");
    // Compares pointers: a text without escapes comes back as the same object, not as an equal
    // copy.
    EXPECT_EQ(WWW::UnescapeURL(plain), plain);
    EXPECT_EQ(WWW::UnescapeURL(nullptr), nullptr);
    // A bad hex digit in either place turns the whole three-character escape into a single '?',
    // while an escape cut off by the end of the text stays as it is. In "a%%41" the escape is
    // "%%4", which is invalid and becomes '?', and the 1 is left over. The byte ff is no valid
    // UTF-8 and decodes to the replacement character.
    const std::pair<const char*, const char*> cases[] = {
        {"%41+", "A "}, {"%G1", "?"}, {"%1G", "?"}, {"ab%4", "ab%4"}, {"%", "%"}, {"a%%41", "a?1"},
        {"%c3%A9", "\xc3\xa9"}, {"%ff", "\xef\xbf\xbd"}, {"x%41", "xA"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(Utf8(WWW::UnescapeURL(S(input))), expected) << input;
    // The same kind of escape is read as one Latin-1 byte here; the result is compared in UTF-8,
    // hence two bytes.
    EXPECT_EQ(Utf8(WWW::UnescapeURLEncoded(S("%e9"), script::Encoding::GetEncoding(S("ISO-8859-1")))), "\xc3\xa9");
}

TEST_F(WWWTest, DecodingInvertsEncodingAndTheTablesFollowTheirCase)
{
    // These four have a meaning of their own in an encoded form. If one were left unescaped,
    // decoding could no longer invert encoding.
    for (char c : std::string("%+&="))
        EXPECT_TRUE(WebTranscoder::ContainsByte(BytesFrom(WebTranscoder::kUrlReserved), uint8_t(c))) << c;
    // A fixed seed repeats the same inputs on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round)
    {
        std::string bytes(size_t(random() % 64), '\0');
        for (char& c : bytes)
            c = char(random() % 0x80);  // ASCII round-trips through UTF-8 text
        Bytes encoded = WebTranscoder::UrlEncode(BytesFrom(bytes));
        EXPECT_EQ(Utf8Bytes(WebTranscoder::UrlDecode(script::Encoding::get_ASCII()->GetString(encoded),
                                                script::Encoding::get_UTF8())),
                  bytes);
        // The byte-level decoder takes the escape and space characters as arguments; with % and +
        // it must agree with UrlDecode.
        EXPECT_EQ(Text(WebTranscoder::Decode(encoded, '%', '+')), bytes);
    }
    // High half first: 0xAB is 10 and 11, which pick A and B from the table. The case of the
    // output therefore comes from the table that is passed in.
    EXPECT_EQ(Text(WebTranscoder::ByteToHex(0xAB, BytesFrom("0123456789ABCDEF"))), "AB");
    // The space turns into _, so a real underscore has to be escaped as =5F to stay
    // distinguishable; = and ? are escaped because they delimit encoded words.
    EXPECT_EQ(Utf8(WebTranscoder::QEncode(S("a b=\xc3\xa9_?"), script::Encoding::get_UTF8())), "a_b=3D=C3=A9=5F=3F");
    EXPECT_TRUE(WebTranscoder::IsSevenBitClean(Bytes::New(0)));
    // A tab fits in seven bits but still does not count as clean, so the check covers control
    // characters and not just the high bit.
    EXPECT_FALSE(WebTranscoder::IsSevenBitCleanText(S("tab\there"), script::Encoding::get_UTF8()));
    EXPECT_FALSE(WebTranscoder::IsSevenBitCleanText(S("\xc3\xa9"), script::Encoding::get_UTF8()));
}

TEST_F(WWWTest, UrlEncodeMatchesQuotePlusAndUrlDecodeMatchesUnquotePlus)
{
    std::mt19937 random(2027);
    // Collects the printable characters that are not in the reserved table. Python gets them as
    // its safe set, so both sides leave the same characters unescaped and the comparison follows
    // the table if it changes.
    std::string safe;
    for (int c = 0x21; c <= 0x7E; ++c)
        if (!WebTranscoder::ContainsByte(BytesFrom(WebTranscoder::kUrlReserved), uint8_t(c)))
            safe.push_back(char(c));
    rapidjson::Document quote(rapidjson::kObjectType);
    rapidjson::Value items(rapidjson::kArrayType);
    std::vector<std::string> inputs;
    for (int i = 0; i < 200; ++i)
    {
        std::string bytes(size_t(random() % 48), '\0');
        // Any byte value is allowed here, since encoding works on bytes and never needs valid
        // text.
        for (char& c : bytes)
            c = char(random() % 256);
        inputs.push_back(bytes);
        items.PushBack(Str(Hex(bytes), quote), quote.GetAllocator());
    }
    quote.AddMember("items", items, quote.GetAllocator());
    quote.AddMember("safe", Str(safe, quote), quote.GetAllocator());
    rapidjson::Document quoted = Peer("quote", quote);
    ASSERT_EQ(quoted.Size(), inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(Text(WebTranscoder::UrlEncode(BytesFrom(inputs[i]))), quoted[rapidjson::SizeType(i)].GetString())
            << Hex(inputs[i]);

    // Texts of printable characters, '+' and well-formed escapes of any byte
    // (so invalid UTF-8 too, which both replace per ill-formed subsequence).
    static const char kHex[] = "0123456789abcdefABCDEF";
    rapidjson::Document unquote(rapidjson::kObjectType);
    rapidjson::Value texts(rapidjson::kArrayType);
    std::vector<std::string> escaped;
    for (int i = 0; i < 200; ++i)
    {
        std::string text;
        const int n = int(random() % 40);
        for (int k = 0; k < n; ++k)
        {
            // About a quarter plus signs, a quarter escapes and half printable characters, so that
            // neighbouring escapes of invalid UTF-8 turn up often.
            const unsigned pick = random() % 4;
            if (pick == 0)
                text += '+';
            else if (pick == 1)
                text += {'%', kHex[random() % 22], kHex[random() % 22]};
            else
            {
                // 0x5F values from 0x20 on cover the printable range up to 0x7E. A bare % is
                // swapped for p because it could start a malformed escape; those are covered by
                // the case table of the UnescapeURL test.
                char c = char(0x20 + random() % 0x5F);
                text += c == '%' ? 'p' : c;
            }
        }
        escaped.push_back(text);
        texts.PushBack(Str(text, unquote), unquote.GetAllocator());
    }
    unquote.AddMember("items", texts, unquote.GetAllocator());
    rapidjson::Document unquoted = Peer("unquote", unquote);
    ASSERT_EQ(unquoted.Size(), escaped.size());
    // Compared as hex of the UTF-8 bytes: an escape may produce NUL, which would cut a plain C
    // string short, and a mismatch stays readable in the output.
    for (size_t i = 0; i < escaped.size(); ++i)
        EXPECT_EQ(Hex(Utf8Bytes(WebTranscoder::UrlDecode(S(escaped[i].c_str()), script::Encoding::get_UTF8()))),
                  unquoted[rapidjson::SizeType(i)].GetString())
            << escaped[i];
}

// --- headers and text ------------------------------------------------------------

TEST_F(WWWTest, ParseHeadersUpperCasesKeysAndJoinsRepeatedValues)
{
    // Mixes CRLF, a lone LF and a lone CR as line ends. The line without a colon is dropped, which
    // leaves five entries: the status and four headers.
    HeaderDictionary* headers = WWW::ParseHeaders(
        S("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\ncontent-type: charset=x\r\nbroken line\r\n"
          "content-disposition: inline\nX-Empty: \rX-Spaced:  two \r\n"));
    EXPECT_EQ(HeaderOf(headers, "STATUS"), "HTTP/1.1 200 OK");
    // The two spellings of the key fall together, and their values are joined with a comma and a
    // space in order of arrival.
    EXPECT_EQ(HeaderOf(headers, "CONTENT-TYPE"), "text/html, charset=x");
    // Invariant upper case: no dotted capital I whatever the locale says.
    EXPECT_EQ(HeaderOf(headers, "CONTENT-DISPOSITION"), "inline");
    EXPECT_EQ(HeaderOf(headers, "X-EMPTY"), "");
    // Just the one space after the colon belongs to the syntax; the second space and the trailing
    // one are kept as part of the value.
    EXPECT_EQ(HeaderOf(headers, "X-SPACED"), " two ");
    EXPECT_EQ(headers->get_Count(), 5);
    // Keys are upper case; the look-up ignores case.
    EXPECT_EQ(HeaderOf(headers, "content-Type"), "text/html, charset=x");
    EXPECT_EQ(HeaderOf(headers, "x-spaced"), " two ");
    // A first line that is no status line is an ordinary header line.
    EXPECT_EQ(HeaderOf(WWW::ParseHeaders(S("Server: s\r\n")), "SERVER"), "s");
    EXPECT_EQ(ClassNameOf(Raised([] { WWW::ParseHeaders(nullptr); })), "System.ArgumentException");
}

TEST_F(WWWTest, TextDecodesWithTheCharsetOfTheContentType)
{
    WWW* www = WWW::New(S("http://h/"));
    // The byte E9 alone is the accented letter in ISO-8859-1 but invalid in UTF-8, so the right
    // text can come just from using the declared charset.
    g_Bytes = "caf\xe9";
    g_HeaderText = "Content-Type: text/html; charset=ISO-8859-1\r\n";
    EXPECT_EQ(Utf8(www->get_text()), "caf\xc3\xa9");
    // Checks that the key and the parameter name ignore case, and that spaces around = and both
    // layers of quotes are removed from the charset name.
    g_HeaderText = "CONTENT-TYPE: text/html; Charset = \"'iso-8859-1'\" \r\n";
    EXPECT_EQ(Utf8(www->get_text()), "caf\xc3\xa9");
    g_Bytes = "caf\xc3\xa9";
    // No header at all, no charset, and a charset without a value fall back to UTF-8 quietly; the
    // empty log below confirms it.
    for (const char* header : {"", "Content-Type: text/plain\r\n", "Content-Type: text/plain; charset\r\n"})
    {
        g_HeaderText = header;
        EXPECT_EQ(Utf8(www->get_text()), "caf\xc3\xa9") << header;
    }
    EXPECT_TRUE(engine_api_test::g_EngineLog.empty());
    // A quoted name followed by another parameter keeps its closing quote.
    g_HeaderText = "Content-Type: text/html; charset=\"utf-8\"; format=flowed\r\n";
    // The leftover quote makes the name utf-8", which is unknown. The text is still decoded as
    // UTF-8, but this time with one log entry that shows the bad name.
    EXPECT_EQ(Utf8(www->get_text()), "caf\xc3\xa9");
    ASSERT_EQ(engine_api_test::g_EngineLog.size(), 1u);
    EXPECT_NE(engine_api_test::g_EngineLog[0].text.find("'utf-8\"'"), std::string::npos)
        << engine_api_test::g_EngineLog[0].text;

    g_Done = false;
    // The unary plus turns each lambda into a plain function pointer; without it the two would
    // have different types and could not share a list.
    for (auto read : {+[](WWW* w) { w->get_text(); }, +[](WWW* w) { w->get_responseHeaders(); }})
        EXPECT_EQ(ClassNameOf(Raised([&] { read(www); })), "ZazavEngine.ZazavException");
}

// --- redirects -------------------------------------------------------------------

TEST_F(WWWTest, RedirectToResolvesRelativeLocationsAsUrljoinDoes)
{
    using ZazavEngineInternal::WebRequestUtils;
    script::String* absolute = S("https://other.example/x?y");
    // An absolute location comes back as the same object, so it is not parsed and written anew.
    EXPECT_EQ(WebRequestUtils::RedirectTo(S("http://h/a/b"), absolute), absolute);
    EXPECT_EQ(Utf8(WebRequestUtils::RedirectTo(S("http://h/a/b"), S("/c"))), "http://h/c");

    const char* base = "http://a/b/c/d;p?q";
    // References of each shape against one base: with a scheme, with just a host, rooted,
    // relative, query or fragment alone, and dot segments that climb as far as the root.
    const char* normal[] = {"g:h", "g", "./g", "g/", "/g", "//g", "?y", "g?y", "#s", "g#s", "g?y#s", ";x",
                            "g;x", "g;x?y#s", "", ".", "./", "..", "../", "../g", "../..", "../../", "../../g"};
    rapidjson::Document request(rapidjson::kObjectType);
    request.AddMember("base", Str(base, request), request.GetAllocator());
    rapidjson::Value items(rapidjson::kArrayType);
    for (const char* n : normal)
        items.PushBack(Str(n, request), request.GetAllocator());
    request.AddMember("items", items, request.GetAllocator());
    rapidjson::Document joined = Peer("urljoin", request);
    ASSERT_EQ(joined.Size(), std::size(normal));
    for (size_t i = 0; i < std::size(normal); ++i)
    {
        // The empty entry stays in the list, so that index i still matches Python's answer; it is
        // skipped just for the comparison.
        if (normal[i][0] == '\0')
            continue; // an empty location is refused before any resolution
        EXPECT_EQ(Utf8(WebRequestUtils::RedirectTo(S(base), S(normal[i]))), joined[rapidjson::SizeType(i)].GetString())
            << normal[i];
    }

    EXPECT_EQ(ClassNameOf(Raised([] { WebRequestUtils::RedirectTo(S("http://h/"), nullptr); })),
              "System.NullReferenceException");
    // Null, empty and malformed input each raise their own exception type, so a caller can tell
    // them apart.
    EXPECT_EQ(ClassNameOf(Raised([] { WebRequestUtils::RedirectTo(S("http://h/"), S("")); })),
              "System.IndexOutOfRangeException");
    EXPECT_EQ(ClassNameOf(Raised([] { WebRequestUtils::RedirectTo(S("/relative"), S("x")); })),
              "System.UriFormatException");
    // A line break in the location makes it an invalid URI; it is refused and not carried into the
    // new address.
    EXPECT_EQ(ClassNameOf(Raised([] { WebRequestUtils::RedirectTo(S("http://h/"), S("/a\r\nX: y")); })),
              "System.UriFormatException");
}

// --- the handle ------------------------------------------------------------------

TEST_F(WWWTest, ConstructorsHandTheRequestToTheEngine)
{
    WWW::New(S("http://h/plain"));
    // An empty body is still a body: the engine must receive an empty array here, not null as in
    // the call above.
    WWW::New(S("http://h/post"), Bytes::New(0));
    HeaderDictionary* headers = HeaderDictionary::New();
    headers->Add(S("A"), S("1"));
    headers->Add(S("B"), S("2"));
    WWW::New(S("http://h/headers"), BytesFrom("raw"), headers);
    WebForm* form = WebForm::New();
    form->AddField(S("k"), S("v"));
    WWW::New(S("http://h/form"), form);
    ASSERT_EQ(g_Inits.size(), 4u);
    EXPECT_FALSE(g_Inits[0].hasBody);
    EXPECT_FALSE(g_Inits[0].hasHeaders);
    EXPECT_TRUE(g_Inits[1].hasBody);
    EXPECT_EQ(g_Inits[1].body, "");
    // The dictionary reaches the engine as one flat array of key, value, key, value in the order
    // of insertion.
    EXPECT_EQ(g_Inits[2].headers, (std::vector<std::string>{"A", "1", "B", "2"}));
    EXPECT_EQ(g_Inits[2].body, "raw");
    EXPECT_EQ(g_Inits[3].url, "http://h/form");
    EXPECT_EQ(g_Inits[3].body, "k=v");
    // A form brings its own Content-Type header, without which the receiver could not tell how the
    // body is encoded.
    EXPECT_EQ(g_Inits[3].headers, (std::vector<std::string>{"Content-Type", "application/x-www-form-urlencoded"}));

    // The cast selects the constructor that takes a form.
    EXPECT_EQ(ClassNameOf(Raised([] { WWW::New(S("http://h/"), static_cast<WebForm*>(nullptr)); })),
              "System.NullReferenceException");
    // A header with a null value cannot be flattened. The exception comes before the engine call,
    // so the count below stays at 4.
    headers->set_Item(S("C"), nullptr);
    EXPECT_EQ(ClassNameOf(Raised([&] { WWW::New(S("http://h/"), Bytes(), headers); })),
              "System.NullReferenceException");
    EXPECT_EQ(g_Inits.size(), 4u);
    // No headers at all become a null array, which the engine can tell from an empty one.
    EXPECT_EQ(WWW::FlattenHeaders(nullptr).Get(), nullptr);
}

TEST_F(WWWTest, DownloadCachedPassesTheVersionAsTheLastHashWord)
{
    WWW::DownloadCached(S("http://h/bundle"), 5);
    EXPECT_EQ(g_CachedHash.m_u32_0, 0u);
    EXPECT_EQ(g_CachedHash.m_u32_1, 0u);
    EXPECT_EQ(g_CachedHash.m_u32_2, 0u);
    // The version fills the last of the four words and the others stay 0, so version 5 is the hash
    // 0, 0, 0, 5.
    EXPECT_EQ(g_CachedHash.m_u32_3, 5u);
    EXPECT_EQ(g_CachedCrc, 0u);
    WWW::DownloadCachedCrc(S("http://h/bundle"), 6, 77);
    EXPECT_EQ(g_CachedHash.m_u32_3, 6u);
    EXPECT_EQ(g_CachedCrc, 77u);
    WWW::DownloadCachedHash(S("http://h/bundle"), ZazavEngine::Hash128::New(1, 2, 3, 4));
    EXPECT_EQ(g_CachedHash.m_u32_0, 1u);
    // Without an explicit CRC the engine receives 0 again, and not the 77 of the call before.
    EXPECT_EQ(g_CachedCrc, 0u);
}

TEST_F(WWWTest, DisposeCancelsAndTheFinalizerOnlyReleases)
{
    WWW* disposed = WWW::New(S("http://h/"));
    disposed->Dispose();
    // 1 asks the engine to cancel the request, as the caller has given it up.
    EXPECT_EQ(g_Destroys, std::vector<int32_t>{1});
    WWW* finalized = WWW::New(S("http://h/"));
    finalized->Finalize();
    // The finalizer passes 0, so it releases the handle without cancelling.
    EXPECT_EQ(g_Destroys, (std::vector<int32_t>{1, 0}));
    // The collector finalizes only what Dispose did not.
    WWW::New(S("http://h/"));
    // Drops the references held by the locals, so that the collection can reach these objects too.
    // The single new entry belongs to the third one; the two already released add none.
    disposed = finalized = nullptr;
    script::Collect();
    EXPECT_EQ(g_Destroys, (std::vector<int32_t>{1, 0, 0}));
    // A failing release still reaches the caller after the base finalizer.
    g_DestroyRaises = true;
    // Created after the collection, so the raising release is met by the explicit Finalize below
    // and not by an earlier object.
    WWW* failing = WWW::New(S("http://h/"));
    EXPECT_EQ(MessageOf(Raised([&] { failing->Finalize(); })), "destroy failed");
}
} // namespace
