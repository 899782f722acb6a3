// The request helper on the engine's WWW: which constructor each request
// takes, form bodies (on the engine and on libcurl against the loopback
// server), the texture response and disposal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine-api/Texture.h"
#include "engine-api/WWW.h"
#include "game/network/web/EngineWwwDownload.h"
#include "tests/engine-api/EngineApiFixture.h"
#include "tests/game/network/web/PeerFixture.h"

namespace zz::game {
namespace {

using engine_api_test::Utf8;
using ByteArray = script::ArrayOf<uint8_t>;
using ZazavEngine::WWW;

// The arguments of one engine constructor call. The two flags keep a null array apart from an
// empty one, which the copied values alone could not show.
struct InitCall {
    std::string url;
    bool hasBody = false;
    std::string body;
    bool hasHeaders = false;
    // Flat list in which names and values alternate, as the engine call takes them.
    std::vector<std::string> headers;
    bool operator==(const InitCall&) const = default;
};
// The fakes are registered as plain function pointers that cannot capture a fixture, so their
// state is global and SetUp() has to reset it.
std::vector<InitCall> g_Inits;
int g_Handle = 0;
int g_Destroys = 0;
std::string g_Error;
std::string g_Bytes;
script::Object* g_Texture = nullptr;

void FakeInitWWW(WWW* self, script::String* url, script::Array* postData, script::Array* headers)
{
    InitCall call{Utf8(url)};
    if (postData != nullptr) {
        call.hasBody = true;
        call.body.assign(static_cast<const char*>(postData->Data()), size_t(postData->Length()));
    }
    if (headers != nullptr) {
        call.hasHeaders = true;
        for (int32_t i = 0; i < headers->Length(); ++i)
            call.headers.push_back(Utf8(static_cast<script::String*>(script::ArrayGetReference(headers, i))));
    }
    g_Inits.push_back(call);
    // A non-null pointer marks the object as live. The address is just a token that the fakes here
    // never read through.
    self->m_Ptr = &g_Handle;
}
std::vector<int64_t> g_Limits;
// The three constructors chain down to FakeInitWWW, so each call adds one entry to g_Inits
// whichever way it came, while g_Limits and g_LowSpeeds grow just for calls that carry those
// values.
void FakeInitWWWWithLimit(WWW* self, script::String* url, script::Array* postData, script::Array* headers,
                          int64_t limit)
{
    g_Limits.push_back(limit);
    FakeInitWWW(self, url, postData, headers);
}
std::vector<int32_t> g_LowSpeeds;
void FakeInitWWWWithOptions(WWW* self, script::String* url, script::Array* postData, script::Array* headers,
                            int64_t limit, int32_t lowSpeedSeconds)
{
    g_LowSpeeds.push_back(lowSpeedSeconds);
    FakeInitWWWWithLimit(self, url, postData, headers, limit);
}
void FakeDestroyWWW(WWW* self, int32_t)
{
    ++g_Destroys;
    // Clearing the pointer marks the object as released, so the native handle is not left behind
    // on it.
    self->m_Ptr = nullptr;
}
bool g_Done = true;
std::string g_Headers;
int32_t FakeIsDone(WWW*) { return g_Done ? 1 : 0; }
// Reports 0 until done, so a download still running can be judged by its announced length alone.
int32_t FakeSize(WWW*) { return g_Done ? int32_t(g_Bytes.size()) : 0; }
script::String* FakeHeaders(WWW*) { return script::StringNew(g_Headers.c_str()); }
// No error is a null string, not an empty one.
script::String* FakeError(WWW*) { return g_Error.empty() ? nullptr : script::StringNew(g_Error.c_str()); }
script::Array* FakeBytes(WWW*)
{
    ByteArray a = ByteArray::New(int32_t(g_Bytes.size()));
    // An empty body skips the copy, as memcpy with a null pointer is undefined even for zero
    // bytes.
    if (!g_Bytes.empty())
        std::memcpy(a.Data(), g_Bytes.data(), g_Bytes.size());
    return a.Get();
}
ZazavEngine::Texture2D* FakeGetTexture(WWW*, int32_t) { return static_cast<ZazavEngine::Texture2D*>(g_Texture); }
int g_Draws = 0;
// Ignores the requested range and walks 48 to 109, then starts over. With g_Draws reset in SetUp()
// every test sees the same sequence.
int32_t FakeRandomRangeInt(int32_t, int32_t) { return 48 + (g_Draws++ % 62); }

class EngineWww : public engine_api_test::EngineApiTest {
protected:
    void SetUp() override
    {
        // The base sets up the script runtime first; the calls and objects below need it.
        EngineApiTest::SetUp();
        script::AddInternalCall("ZazavEngine.Random::RandomRangeInt", &FakeRandomRangeInt);
        script::AddInternalCall("ZazavEngine.WWW::InitWWW", &FakeInitWWW);
        script::AddInternalCall("ZazavEngine.WWW::InitWWWWithLimit", &FakeInitWWWWithLimit);
        script::AddInternalCall("ZazavEngine.WWW::InitWWWWithOptions", &FakeInitWWWWithOptions);
        script::AddInternalCall("ZazavEngine.WWW::DestroyWWW", &FakeDestroyWWW);
        script::AddInternalCall("ZazavEngine.WWW::get_isDone", &FakeIsDone);
        script::AddInternalCall("ZazavEngine.WWW::get_error", &FakeError);
        script::AddInternalCall("ZazavEngine.WWW::get_bytes", &FakeBytes);
        script::AddInternalCall("ZazavEngine.WWW::GetTexture", &FakeGetTexture);
        script::AddInternalCall("ZazavEngine.WWW::get_size", &FakeSize);
        script::AddInternalCall("ZazavEngine.WWW::get_responseHeadersString", &FakeHeaders);
        g_Done = true;
        g_Headers.clear();
        g_Inits.clear();
        g_Limits.clear();
        g_LowSpeeds.clear();
        g_Destroys = 0;
        g_Error.clear();
        g_Bytes.clear();
        g_Draws = 0;
        g_Texture = NewObject<ZazavEngine::Texture2D>();
        // g_Texture is a raw pointer in a C++ global, so the handle is what keeps the object
        // reachable for the collector until TearDown().
        textureHandle = script::GCHandleNew(g_Texture, true);
        CoroutineHost::Instance().SetDownloadFactory(&MakeEngineWwwDownload);
        CoroutineHost::Instance().SetClock([this] { return now; });
    }
    void TearDown() override
    {
        // Running requests are dropped before the factory, the clock, the texture and finally the
        // runtime go away beneath them.
        WwwRequest::AbortAll();
        CoroutineHost::Instance().SetDownloadFactory(nullptr);
        CoroutineHost::Instance().SetClock(nullptr);
        script::GCHandleFree(textureHandle);
        g_Texture = nullptr;
        EngineApiTest::TearDown();
    }
    // One text field and one file part, so the body has a value to search for and the form is sent
    // as multipart.
    ZazavEngine::WebForm* Form()
    {
        ZazavEngine::WebForm* form = ZazavEngine::WebForm::New();
        form->AddField(script::StringNew("name"), script::StringNew("value one"));
        form->AddBinaryDataNamed(script::StringNew("file"), ByteArray::New(3), script::StringNew("f.bin"),
                                 script::StringNew("application/octet-stream"));
        return form;
    }

    // No test moves it, so requests on this clock cannot run into their time-out.
    double now = 50.0;
    script::GCHandle textureHandle = script::kNoGCHandle;
};

TEST_F(EngineWww, EachRequestTakesItsConstructor)
{
    auto get = WwwRequest::Create();
    get->url = "http://h/get";
    auto post = WwwRequest::Create();
    post->url = "http://h/post";
    post->SetPostData({'a', 'b'});
    auto postHeaders = WwwRequest::Create();
    postHeaders->url = "http://h/ph";
    postHeaders->SetPostData({'c'});
    postHeaders->headers = {{"Content-Type", "application/json"}};
    auto form = WwwRequest::Create();
    form->url = "http://h/form";
    ZazavEngine::WebForm* engineForm = Form();
    form->SetForm(engineForm);
    // Post data wins over a form.
    auto both = WwwRequest::Create();
    both->url = "http://h/both";
    both->SetPostData({'z'});
    both->SetForm(engineForm);
    for (const auto& r : {get, post, postHeaders, form, both})
        MakeEngineWwwDownload(*r);

    ASSERT_EQ(g_Inits.size(), 5u);
    // With the body and header flags left false, this also asserts that a plain request passes
    // null for both arrays.
    EXPECT_EQ(g_Inits[0], (InitCall{"http://h/get"}));
    EXPECT_EQ(g_Inits[1], (InitCall{"http://h/post", true, "ab"}));
    EXPECT_EQ(g_Inits[2], (InitCall{"http://h/ph", true, "c", true, {"Content-Type", "application/json"}}));
    // Both arrays matter here: the headers stay null, so the losing form leaves no content type
    // behind on the post data.
    EXPECT_EQ(g_Inits[4], (InitCall{"http://h/both", true, "z"}));
    // The form request sends what the engine's own form constructor sends.
    WWW::New(script::StringNew("http://h/form"), engineForm);
    ASSERT_EQ(g_Inits.size(), 6u);
    EXPECT_EQ(g_Inits[3], g_Inits[5]);
    EXPECT_TRUE(g_Inits[3].hasBody && g_Inits[3].hasHeaders);
    EXPECT_NE(g_Inits[3].body.find("value one"), std::string::npos);
    EXPECT_EQ(g_Destroys, 5) << "each download disposes its WWW when it goes";
    // Each engine request carries the client's answer limit itself.
    EXPECT_EQ(g_Limits, std::vector<int64_t>(5, int64_t(kMaxAnswerBytes)));
    // And a transport time-out past its own game-time limit (10 s).
    EXPECT_EQ(g_LowSpeeds, std::vector<int32_t>(5, 200));
}

// The transport's cut comes well after the try's own limit, whatever the
// limit holds.
TEST(EngineWwwTransport, TheLowSpeedTimeOutLiesPastTheTrysLimit)
{
    // The expected values are 20 times the limit, held between 60 and 3600: 4 gives 80, 1 would
    // give 20 and is raised to 60, and 1e9 is cut to 3600. Zero, negative and NaN limits take the
    // lower bound and infinity the upper one, so no odd float reaches the integer conversion.
    const struct {
        float timeout;
        int32_t seconds;
    } cases[] = {
        {15.0f, 300}, {10.0f, 200}, {1.0f, 60}, {4.0f, 80}, {0.0f, 60}, {-5.0f, 60},
        {1e9f, 3600}, {std::numeric_limits<float>::infinity(), 3600}, {std::nanf(""), 60},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TransportLowSpeedSeconds(c.timeout), c.seconds) << c.timeout;
}

// The engine's path keeps the client's answer limit: an announced length
// past it ends the try at once, a finished body past it is never copied.
TEST_F(EngineWww, AnswersPastTheLimitFailWithoutTheirBytes)
{
    auto request = WwwRequest::Create();
    request->url = "http://h/big";
    // The limit in these cases is 10. The header name is matched in any letter case, and a length
    // too long for 64 bits must be refused rather than wrap to a small number. Exactly 10 passes,
    // both as an announced length and as a finished body.
    const struct {
        bool done;
        const char* headers;
        size_t bytes;
        bool refused;
    } cases[] = {
        {false, "Content-Type: text/plain\ncontent-length: 11\n", 0, true},
        {false, "CONTENT-LENGTH: 99999999999999999999999\n", 0, true},
        {false, "Content-Length: 10\n", 0, false}, // at the limit: still running
        {true, "", 11, true},                       // no length, a body one past
        {true, "", 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headers + std::to_string(c.bytes));
        g_Done = c.done;
        g_Headers = c.headers;
        g_Bytes.assign(c.bytes, 'x');
        g_Destroys = 0;
        // A limit of 10 keeps the bodies tiny; the real one is checked by value after the loop.
        std::unique_ptr<WwwDownload> download = MakeEngineWwwDownloadLimited(*request, 10);
        // A refused try counts as done even while the engine still reports it as running, so the
        // caller need not wait for the rest.
        EXPECT_EQ(download->IsDone(), c.done || c.refused);
        EXPECT_EQ(download->Error(), c.refused ? kBodyTooLarge : "");
        EXPECT_EQ(download->Bytes().size(), c.refused ? 0u : c.bytes);
        // The download object is still alive here, so a count of 1 can come just from the refusal
        // and not from the destructor.
        EXPECT_EQ(g_Destroys, c.refused ? 1 : 0) << "a refused try lets its WWW go at once";
    }
    EXPECT_EQ(kMaxAnswerBytes, 4u << 20);
}

TEST_F(EngineWww, TextureAndTextResponses)
{
    // Starts with a UTF-8 byte order mark, which the text response must drop while the texture
    // response does not look at the bytes as text.
    g_Bytes = "\xEF\xBB\xBFhello";
    int32_t code = -1;
    ZazavEngine::Texture2D* texture = nullptr;
    auto request = WwwRequest::Create();
    request->url = "http://h/tex";
    WwwRequest::StartTexture(request, [&](int32_t c, WwwTextureResponse& r) {
        code = c;
        texture = r.texture;
    }, nullptr);
    // g_Done is true, so a single update both starts and completes the request.
    CoroutineHost::Instance().Update();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(static_cast<script::Object*>(texture), g_Texture);
    // The engine object is released by the time the request has completed, although the test still
    // holds the request itself.
    EXPECT_EQ(g_Destroys, 1);

    Text text;
    auto textRequest = WwwRequest::Create();
    textRequest->url = "http://h/text";
    WwwRequest::Start(textRequest, [&](int32_t c, WwwTextResponse& r) {
        code = c;
        text = r.text;
    }, nullptr);
    CoroutineHost::Instance().Update();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(text, u"hello");

    // A failed download: code 0, no texture, the engine's error text for text.
    g_Error = "404 Not Found";
    // Preset to a real texture so that the null seen afterwards proves the callback wrote it.
    texture = g_Texture != nullptr ? static_cast<ZazavEngine::Texture2D*>(g_Texture) : nullptr;
    auto failed = WwwRequest::Create();
    failed->url = "http://h/missing";
    std::vector<std::string> warnings;
    // The sink captures a local vector, so it is taken out again right after the update.
    SetWebLogSink([&](const std::string& m) { warnings.push_back(m); });
    WwwRequest::StartTexture(failed, [&](int32_t c, WwwTextureResponse& r) {
        code = c;
        texture = r.texture;
    }, nullptr);
    CoroutineHost::Instance().Update();
    SetWebLogSink(nullptr);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(texture, nullptr);
    EXPECT_FALSE(warnings.empty());
}

TEST_F(EngineWww, FormBodyOverLibcurlReachesThePeerWithItsBoundary)
{
    CoroutineHost::Instance().SetDownloadFactory(nullptr); // libcurl
    CoroutineHost::Instance().SetClock(nullptr);
    LocalHttpServer server(ScratchDir(), false, ZZ_GAME_API_SERVER, false);
    ASSERT_TRUE(server.IsRunning());
    ZazavEngine::WebForm* engineForm = Form();
    auto request = WwwRequest::Create();
    request->url = server.URL("/ok/form");
    request->SetForm(engineForm);
    // SetForm() has already turned the engine form into body and headers, before the request
    // starts. The libcurl path can thus send it without the engine.
    ASSERT_TRUE(request->form);
    std::string contentType;
    for (const auto& [name, value] : request->form->headers)
        if (name == "Content-Type")
            contentType = value;
    // rfind with position 0 is a prefix test: it returns 0 on a match at the start and npos
    // otherwise.
    EXPECT_EQ(contentType.rfind("multipart/form-data; boundary=", 0), 0u) << contentType;
    int32_t code = -1;
    WwwRequest::Start(request, [&](int32_t c, WwwTextResponse&) { code = c; }, nullptr);
    double end = RealNow() + 20;
    // Real network and real clock, so the loop polls until the callback replaces -1 or 20 seconds
    // have passed.
    while (code < 0 && RealNow() < end)
        CoroutineHost::Instance().Update();
    EXPECT_EQ(code, 1);

    // The server's record: the form's content type and body.
    auto log = WwwRequest::Create();
    log->url = server.URL("/log");
    Text logText;
    // A separate flag ends the wait on any completion, as this callback ignores the result code.
    bool got = false;
    WwwRequest::Start(log, [&](int32_t, WwwTextResponse& r) {
        logText = r.text;
        got = true;
    }, nullptr);
    end = RealNow() + 20;
    while (!got && RealNow() < end)
        CoroutineHost::Instance().Update();
    JsonValue doc = JsonParser::Parse(logText);
    ASSERT_EQ(doc.Kind(), JsonKind::Object);
    // Entry 0 is the form post, since it was sent before the log was asked for.
    const JsonObjectRef& first = JsonDict::GetDictAt(JsonDict::GetList(doc.AsObject(), u"requests"), 0);
    // Comparing the whole header proves that the boundary the server received is the one the form
    // was built with; a fresh boundary would make the body unreadable for the peer.
    EXPECT_EQ(ToUtf8(JsonDict::GetString(first, u"content_type", u"")), contentType);
    EXPECT_NE(ToUtf8(JsonDict::GetString(first, u"body", u"")).find("value one"), std::string::npos);
}

} // namespace
} // namespace zz::game
