// Header maps and their parsing, the in-memory handlers' counts and
// progress and size limit, and the transport's callbacks, without a backend
// and over a hand-played one.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/WebRequest/DownloadHandler.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WebRequestHeaders.h"

// Lookup ignores case. With the last argument false a repeated name appends after a comma, giving
// "a,b"; with true the new value replaces the old, giving "2".
TEST(HeaderHelper, NamesAreCaseInsensitiveAndRepeatsJoin)
{
    HeaderMap h;
    HeaderHelper::AddHeader(h, "Content-Type", "a", false);
    HeaderHelper::AddHeader(h, "content-type", "b", false);
    HeaderHelper::AddHeader(h, "X-Id", "1", false);
    HeaderHelper::AddHeader(h, "x-id", "2", true);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h.begin()->first, "Content-Type") << "the first insertion's case stays";
    EXPECT_EQ(*HeaderHelper::GetHeader(h, "CONTENT-TYPE"), "a,b");
    EXPECT_EQ(*HeaderHelper::GetHeader(h, "X-ID"), "2");
    EXPECT_EQ(HeaderHelper::GetHeader(h, "Missing"), nullptr);
    // Every header line ends in CRLF, the last one included, and an empty map gives an empty
    // string.
    EXPECT_EQ(HeaderHelper::FormatHeaders(h), "Content-Type: a,b\r\nX-Id: 2\r\n");
    EXPECT_EQ(HeaderHelper::FormatHeaders(HeaderMap()), "");
}

// Each text is parsed and formatted back, so one string shows both names and values. Lines may end
// in LF or CRLF and the last may lack an ending. Lines with no colon and blank lines are skipped,
// and an empty value is kept. Spaces before a value are dropped but those after it stay, as "Good:
// v  " shows.
TEST(HeaderHelper, ParsesTheShellsHeaderText)
{
    const struct
    {
        const char* text;
        const char* expected; // formatted back
    } cases[] = {
        {"Status: HTTP/1.1 404 not found\nX-A: 1\nX-A: 2\n", "Status: HTTP/1.1 404 not found\r\nX-A: 1,2\r\n"},
        {"no colon here\r\nGood:   v  \r\n\r\n", "Good: v  \r\n"},
        {"Empty:\nX: y", "Empty: \r\nX: y\r\n"},
        {"   \r\n\t", ""},
        {"", ""},
        {"\n\nLate: 1", "Late: 1\r\n"},
    };
    for (const auto& c : cases)
    {
        HeaderMap h;
        HeaderHelper::ParseHeaders(h, c.text);
        EXPECT_EQ(HeaderHelper::FormatHeaders(h), c.expected) << c.text;
    }
    HeaderMap none;
    // Null text is accepted and adds nothing.
    HeaderHelper::ParseHeaders(none, nullptr);
    EXPECT_TRUE(none.empty());
}

// One helper is reused for all codes, so each answer must depend only on the last code set. 304
// and 306 are final although they lie in the 3xx range, and 100 is neither redirect nor final. A
// negative transport code is final but is not an error status.
TEST(StatusHelper, Classification)
{
    StatusHelper s;
    const struct
    {
        int64_t code;
        bool redirect, final, error;
    } cases[] = {{200, false, true, false}, {301, true, false, false}, {304, false, true, false},
                 {306, false, true, false}, {308, true, false, false}, {100, false, false, false},
                 {404, false, true, true},  {-1202, false, true, false}};
    for (const auto& c : cases)
    {
        s.SetStatusCode(c.code);
        EXPECT_EQ(s.IsRedirectStatus(), c.redirect) << c.code;
        EXPECT_EQ(s.IsFinalStatus(), c.final) << c.code;
        EXPECT_EQ(s.IsErrorStatus(), c.error) << c.code;
    }
}

TEST(DownloadHandlerBuffer, ProgressFollowsTheReservedLength)
{
    DownloadHandlerBuffer* b = new DownloadHandlerBuffer();
    EXPECT_EQ(b->GetProgress(), 0.0f);
    b->ReserveForLength(100);
    char bytes[60] = {};
    // 60 of the 100 reserved bytes.
    b->AppendData(bytes, 60);
    EXPECT_FLOAT_EQ(b->GetProgress(), 0.6f);
    // 120 bytes no longer fit into 100, so the buffer doubles to 200 and the progress becomes 120
    // / 200, again 0.6.
    b->AppendData(bytes, 60);
    EXPECT_EQ(b->GetContentLength(), 200u) << "grows to twice its capacity";
    EXPECT_FLOAT_EQ(b->GetProgress(), 0.6f);
    // A smaller announcement does not shrink what is already there.
    b->ReserveForLength(150);
    EXPECT_EQ(b->GetContentLength(), 200u);
    EXPECT_EQ(b->GetReceivedBytes(), 120u);
    // Completion sets the progress to 1 although only 120 of 200 bytes came.
    b->OnCompleteContent();
    EXPECT_EQ(b->GetProgress(), 1.0f);
    EXPECT_TRUE(b->IsDone());
    DownloadHandler::Release(b);
}

TEST(UploadHandlerRaw, ReadsInPiecesAndReportsAMissingBody)
{
    UploadHandlerRaw* raw = new UploadHandlerRaw("0123456789", 10);
    char out[4];
    uint64_t reads[5];
    for (uint64_t& r : reads)
        r = raw->Read(out, 1, 4);
    // Ten bytes read four at a time come as 4, 4 and 2, then 0 for the end.
    EXPECT_EQ(reads[0], 4u);
    EXPECT_EQ(reads[1], 4u);
    EXPECT_EQ(reads[2], 2u);
    EXPECT_EQ(reads[3], 0u);
    EXPECT_EQ(raw->GetRemainingBytes(), 0u);
    EXPECT_EQ(raw->GetProgress(), 1.0f);
    raw->Rewind();
    EXPECT_EQ(raw->GetRemainingBytes(), 10u);
    UploadHandler::Release(raw);

    // A null pointer with a length and a pointer with length 0 both count as no body. Read then
    // returns 0xFFFFFFFF, which differs from the 0 that marks the end of a real body.
    for (UploadHandlerRaw* empty : {new UploadHandlerRaw(nullptr, 5), new UploadHandlerRaw("x", 0)})
    {
        EXPECT_EQ(empty->GetData(), nullptr);
        EXPECT_EQ(empty->GetProgress(), 1.0f);
        EXPECT_EQ(empty->Read(out, 1, 4), 0xFFFFFFFFu);
        UploadHandler::Release(empty);
    }
}

namespace
{
// A backend that makes a connection object and records aborts, so the
// tests can play the shell's callbacks by hand.
int g_Aborts = 0;
// Only its address is used, as a connection handle that is not null.
int g_FakeConnection = 0;
WWWConnectionFunctions FakeBackend()
{
    WWWConnectionFunctions f;
    // Lambdas without captures can be stored as plain function pointers, which is why the counter
    // and the connection are globals.
    f.create = [](TransportiPhone*, const char*, const HttpHeaderList*, const char*) -> void* { return &g_FakeConnection; };
    f.abort = [](void*) { ++g_Aborts; };
    return f;
}

// The installed function table is global. The scope zeroes the abort count and installs the fake,
// then puts an empty table back so that later tests do not inherit it.
struct FakeBackendScope
{
    FakeBackendScope()
    {
        g_Aborts = 0;
        InstallWWWConnectionFunctions(FakeBackend());
    }
    ~FakeBackendScope() { InstallWWWConnectionFunctions(WWWConnectionFunctions()); }
};
} // namespace

TEST(DownloadHandlerBuffer, AnAnnouncedLengthIsNotReservedPastAFewMegabytesNorPastTheLimit)
{
    DownloadHandlerBuffer* b = new DownloadHandlerBuffer();
    EXPECT_EQ(b->GetLimit(), DownloadHandlerBuffer::GetDefaultLimit());
    // 64 MiB is announced, but only kReserveAhead is allocated; the rest would be added as data
    // arrives.
    b->ReserveForLength(64ull << 20);
    EXPECT_EQ(b->GetCapacity(), DownloadHandlerBuffer::kReserveAhead);
    EXPECT_EQ(b->GetContentLength(), 64ull << 20) << "progress follows the announced length";
    EXPECT_FALSE(b->HasExceededLimit());
    // Far past the default limit: the flag is set and the allocation stays as it was.
    b->ReserveForLength(1ull << 62);
    EXPECT_TRUE(b->HasExceededLimit());
    EXPECT_EQ(b->GetCapacity(), DownloadHandlerBuffer::kReserveAhead);
    char byte = 0;
    // The byte would fit into the capacity, so it is the flag that refuses it.
    EXPECT_EQ(b->AppendData(&byte, 1), 0u) << "nothing is kept once over the limit";
    DownloadHandler::Release(b);

    // The body grows as it comes, up to the limit and not a byte past it.
    DownloadHandlerBuffer* small = new DownloadHandlerBuffer();
    small->SetLimit(1000);
    char bytes[600] = {};
    EXPECT_EQ(small->AppendData(bytes, 600), 600u);
    EXPECT_EQ(small->AppendData(bytes, 400), 400u);
    // Needing 1000 bytes from a capacity of 600 would double to 1200, which is clipped to the
    // limit.
    EXPECT_EQ(small->GetCapacity(), 1000u) << "doubling stops at the limit";
    // Exactly filling the limit is allowed; byte 1001 is the first to be refused and to set the
    // flag.
    EXPECT_FALSE(small->HasExceededLimit());
    EXPECT_EQ(small->AppendData(bytes, 1), 0u);
    EXPECT_TRUE(small->HasExceededLimit());
    EXPECT_EQ(small->GetDataLength(), 1000u);
    DownloadHandler::Release(small);
}

TEST(TransportiPhone, WithoutConnectionFunctionsADownloadFailsAtOnce)
{
    InstallWWWConnectionFunctions(WWWConnectionFunctions());
    // The first pass has no create function at all, the second has one that returns null; both
    // must end the same way.
    for (bool nullCreate : {false, true})
    {
        if (nullCreate)
        {
            WWWConnectionFunctions f;
            f.create = [](TransportiPhone*, const char*, const HttpHeaderList*, const char*) -> void* { return nullptr; };
            InstallWWWConnectionFunctions(f);
        }
        TransportiPhone t;
        StatusHelper response;
        DownloadHandlerBuffer* b = new DownloadHandlerBuffer();
        // Begin returns 0 even here. The failure shows in the finished state, the error text and
        // the status code of -1.
        EXPECT_EQ(t.Begin("http://x", -1, 0, nullptr, nullptr, nullptr, b, &response, false), 0);
        EXPECT_TRUE(t.IsFinished()) << nullCreate;
        EXPECT_TRUE(b->IsDone()) << "a waiting WWW ends";
        EXPECT_EQ(t.GetErrorText(), kNoConnectionError);
        EXPECT_EQ(t.GetStatusCode(), -1);
        DownloadHandler::Release(b);
    }
    // Removes the null-returning create function, which would otherwise stay installed for later
    // tests.
    InstallWWWConnectionFunctions(WWWConnectionFunctions());
}

TEST(TransportiPhone, ABodyPastTheHandlersLimitCutsTheTransferWithOneError)
{
    FakeBackendScope backend;
    // Announced past the limit: refused on the response, nothing reserved.
    {
        TransportiPhone t;
        StatusHelper response;
        DownloadHandlerBuffer* b = new DownloadHandlerBuffer();
        t.Begin("http://x", -1, 0, nullptr, nullptr, nullptr, b, &response, false);
        // The second argument is the announced length, 2^62 bytes, which is over the handler's
        // default limit.
        t.OnResponse(200, 1ull << 62, nullptr);
        EXPECT_EQ(b->GetCapacity(), 0u);
        EXPECT_TRUE(t.IsAborted());
        EXPECT_EQ(g_Aborts, 1);
        const std::string error = t.GetErrorText();
        EXPECT_EQ(error, std::string(kBodyTooLargeError) + std::to_string(DownloadHandlerBuffer::kDefaultLimit) + " bytes");
        t.OnError(-999, "cancelled"); // the cut's own echo does not replace it
        EXPECT_EQ(t.GetErrorText(), error);
        // Data that arrives after the cut must be dropped.
        t.OnData("late", 4, 0);
        EXPECT_EQ(b->GetDataLength(), 0u);
        DownloadHandler::Release(b);
    }
    // No length, a body that grows past the limit as it arrives.
    {
        // The backend scope spans both blocks, so the count left by the first is cleared by hand.
        g_Aborts = 0;
        TransportiPhone t;
        StatusHelper response;
        DownloadHandlerBuffer* b = new DownloadHandlerBuffer();
        b->SetLimit(10);
        t.Begin("http://x", -1, 0, nullptr, nullptr, nullptr, b, &response, false);
        t.OnResponse(200, 0, nullptr);
        t.OnData("0123456", 7, 0);
        EXPECT_FALSE(t.IsAborted());
        // 7 + 5 = 12 passes the limit of 10. The piece is refused whole, not cut to the 3 bytes
        // that would fit, so the length stays at 7.
        t.OnData("789ab", 5, 0);
        EXPECT_TRUE(t.IsAborted());
        // Two bytes would fit (9 of 10), but the transfer is already cut; they are dropped and no
        // second abort is sent.
        t.OnData("cd", 2, 0);
        EXPECT_EQ(g_Aborts, 1);
        EXPECT_EQ(b->GetDataLength(), 7u);
        EXPECT_EQ(t.GetErrorText(), std::string(kBodyTooLargeError) + "10 bytes");
        DownloadHandler::Release(b);
    }
}

TEST(TransportiPhone, TheShellsCallbacks)
{
    FakeBackendScope backend;
    // A number with no known method gives "unknown"; when a custom text is passed, as with 4
    // below, that text is returned.
    EXPECT_STREQ(TransportiPhone::MethodText(7, nullptr), "unknown");
    EXPECT_STREQ(TransportiPhone::MethodText(4, "PATCH"), "PATCH");
    EXPECT_STREQ(TransportiPhone::MethodText(3, nullptr), "HEAD");

    // A redirect's data never reaches the handler; a 304's does.
    for (int64_t status : {301, 304})
    {
        TransportiPhone t;
        StatusHelper response;
        DownloadHandlerBuffer* b = new DownloadHandlerBuffer();
        t.Abort(); // no connection: nothing happens, a later Begin still runs
        EXPECT_EQ(t.Begin("http://x", 0, 0, nullptr, nullptr, nullptr, b, &response, false), 0);
        t.OnResponse(int32_t(status), 0, "Status: HTTP/1.1 x\n");
        t.OnData("abc", 3, 0);
        // Both codes are in the 3xx range, but only 301 counts as a redirect, so its three bytes
        // are dropped and those of the 304 are kept.
        EXPECT_EQ(b->GetDataLength(), status == 304 ? 3u : 0u) << status;
        t.OnFinished();
        EXPECT_FALSE(b->IsDone()) << "a web request (completion 0) completes its handler itself";
        DownloadHandler::Release(b);
    }

    TransportiPhone www;
    StatusHelper response;
    // The test holds its own reference, so the handler can still be checked after the transport
    // has let go of it.
    DownloadHandlerBuffer* b = new DownloadHandlerBuffer();
    www.Begin("http://x", -1, 0, nullptr, nullptr, nullptr, b, &response, false);
    www.OnResponse(200, 50, nullptr);
    // The length announced with the response is passed on to the handler.
    EXPECT_EQ(b->GetContentLength(), 50u);
    www.OnError(-1005, "lost");
    // The error code replaces the 200 received earlier.
    EXPECT_EQ(www.GetStatusCode(), -1005);
    EXPECT_EQ(www.GetErrorText(), "lost");
    www.OnFinished();
    EXPECT_TRUE(b->IsDone()) << "a WWW download (completion -1) is completed by the transport";
    www.OnData("late", 4, 0);
    EXPECT_EQ(b->GetDataLength(), 0u) << "the handler is forgotten once finished";
    DownloadHandler::Release(b);

    TransportiPhone bare;
    // A transport that was never begun reports -1, the same as one that failed to connect.
    EXPECT_EQ(bare.GetStatusCode(), -1);
}
