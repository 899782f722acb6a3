// The headless battle build's null back ends: no request, connection,
// display or tessellation ever reports success, and the pure helpers that
// sit beside them answer as the real layers do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/astc/AstcCodec.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "platform/http/HttpConnection.h"
#include "platform/tess/Tessellator.h"
#include "platform/websocket/WebSocketClient.h"

namespace
{
struct RecordingDelegate : HttpConnectionDelegate
{
    bool WillSendRequest(const std::string&, const HttpResponse&) override { return true; }
    void DidReceiveResponse(const HttpResponse&) override { ++responses; }
    void DidReceiveData(const uint8_t*, size_t) override { ++responses; }
    void DidSendBodyData(int64_t, int64_t) override {}
    void DidFailWithError(int64_t code, const std::string&) override { errors.push_back(code); }
    void DidFinishLoading() override { ++finished; }
    HttpChallengeAnswer DidReceiveAuthenticationChallenge(const std::string&, std::string&, std::string&) override
    {
        return kHttpChallengeCancel;
    }
    int responses = 0;
    int finished = 0;
    std::vector<int64_t> errors;
};

TEST(NullHttp, ARequestFailsOnceAndNeverFinishes)
{
    for (bool cancel : {false, true})
    {
        RecordingDelegate d;
        HttpConnection c(HttpRequest{"http://127.0.0.1:1/game/api/login"}, &d);
        if (cancel)
            c.Cancel();
        c.Run();
        EXPECT_EQ(d.errors, std::vector<int64_t>{cancel ? kHttpErrorCancelled : kHttpErrorCannotConnectToHost});
        EXPECT_EQ(d.responses + d.finished, 0);
    }
}

TEST(NullHttp, AuthorityOfAUrlIsLowerCaseHostAndPort)
{
    const struct
    {
        const char* url;
        const char* authority;
    } cases[] = {
        {"HTTP://Example.COM/x", "example.com:80"},
        {"https://example.com:8443/", "example.com:8443"},
        {"https://user:secret@Host.example/a?b#c", "host.example:443"},
        {"http://[::1]:8080/p", "[::1]:8080"},
        {"http://127.0.0.1?q=1", "127.0.0.1:80"},
        {"no scheme here", ""},
        {"http:///path", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HttpAuthorityOf(c.url), c.authority) << c.url;
}

TEST(NullWebSocket, ConnectReportsAnErrorAndStaysClosed)
{
    WebSocketClient client("wss://127.0.0.1:1/push");
    int errors = 0, opens = 0;
    client.onError = [&](const std::string&) { ++errors; };
    client.onOpen = [&] { ++opens; };
    client.ConnectAsync();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(client.GetReadyState(), WebSocketClient::kClosed);
    EXPECT_TRUE(IsValidUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_FALSE(IsValidUtf8("\xc3"));
}

TEST(NullGraphics, NothingIsCreatedDecodedOrTessellated)
{
    EXPECT_FALSE(EglDisplayAvailable());
    EXPECT_EQ(EglContext::Create(3, nullptr), nullptr);
    EXPECT_EQ(GlesDisplay::Create(3, 64, 64, 1), nullptr);
    EXPECT_FALSE(InitMainGlesDisplay(3));
    EXPECT_EQ(GetMainGlesDisplay(), nullptr);

    EXPECT_FALSE(astc::IsSupportedFootprint(4, 4));
    uint8_t block[16] = {};
    uint8_t pixels[4 * 4 * 4] = {};
    EXPECT_FALSE(astc::DecompressImage(4, 4, block, sizeof(block), 4, 4, pixels, 4, 4));
    EXPECT_EQ(astc::CompressedSize(6, 6, 13, 7), size_t(3 * 2 * 16));

    Tessellator t;
    const float square[] = {0, 0, 1, 0, 1, 1, 0, 1};
    t.AddContour(2, square, 2 * sizeof(float), 4);
    EXPECT_FALSE(t.Tessellate(0, 0, 3, 2, nullptr));
    EXPECT_EQ(t.GetElementCount(), 0);
}
} // namespace
