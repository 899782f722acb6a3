/*
 * Runs one request at a time over the engine's WWW object and hands the result to a receiver.
 * StartRequest creates the WWW; Update, called repeatedly, waits for its end, parses the header
 * text into a status and a map, delivers a successful body and then signals success or failure.
 * Status and headers are kept in the client, so they stay readable after the WWW is released,
 * until the next Reset. The file receiver needs a successful SetFilePath before data arrives; it
 * opens the file on the first delivery and closes it before its listener hears of the end.
 */
#include "Runtime/CloudWebServices/CloudRestClient.h"

#include <climits>
#include <vector>

#include "Runtime/Files/EngineFileUtilities.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/WebRequest/WWW.h"

namespace ZazavEngine
{
namespace CloudWebService
{
namespace
{
// The leading decimal number of a text (0 when it has none), clamped to
// the 32-bit range.
int32_t LeadingNumber(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    long long value = 0;
    // Digits count only while value is below INT_MAX, so the long long cannot overflow:
    // "99999999999" stops growing at 9999999999 and is then cut to 2147483647. The lowest result
    // is -2147483647.
    for (; *text >= '0' && *text <= '9'; ++text)
        if (value < INT_MAX)
            value = value * 10 + (*text - '0');
    if (value > INT_MAX)
        value = INT_MAX;
    return int32_t(negative ? -value : value);
}

// The second space-separated piece of a status line, read as a number.
bool StatusFromLine(const std::string& line, int32_t& status)
{
    // "HTTP/1.1 404 Not Found" gives four pieces and the status 404. Doubled spaces add no empty
    // piece, and with fewer than two pieces status keeps its value.
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < line.size())
    {
        const size_t space = line.find(' ', at);
        const size_t end = space == std::string::npos ? line.size() : space;
        if (end > at)
            pieces.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    if (pieces.size() < 2)
        return false;
    status = LeadingNumber(pieces[1].c_str());
    return true;
}
} // namespace

// ---- receivers ----

size_t RestDownloader::OnData(const void*, size_t count)
{
    return count;
}

void RestDownloader::Attach(IRestClient*) {}

void RestDownloader::OnSuccess()
{
    // The flags are set before the listener is called, so it can already ask IsDone and IsFailed.
    done = true;
    failed = false;
    if (listener != nullptr)
        listener->OnRestDownloadDone(this);
}

void RestDownloader::OnFailure()
{
    done = true;
    failed = true;
    if (listener != nullptr)
        listener->OnRestDownloadDone(this);
}

// ---- header text ----

bool ParseResponseHeaderText(const std::string& text, WWWRestHeaderMap& headers, int32_t& status,
                             const char* error)
{
    status = 0;
    bool hadLine = false;
    // Bare status lines count only until the first header is stored; of several in a row, the last
    // one with a number piece wins.
    bool expectStatus = true;
    size_t at = 0;
    while (at < text.size())
    {
        const size_t feed = text.find('\n', at);
        const size_t end = feed == std::string::npos ? text.size() : feed;
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        hadLine = true;
        if (expectStatus && line.compare(0, 4, "HTTP") == 0)
        {
            StatusFromLine(line, status);
            continue;
        }
        // The blank line that ends a header block arrives here as a lone carriage return.
        if (line.size() < 2)
            continue;
        const size_t colon = line.find(": ");
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        for (char& c : name)
            if (c >= 'a' && c <= 'z')
                c = char(c - 'a' + 'A');
        // Since ": " was found, colon + 2 is at most the line's length, so a header without a
        // value gives an empty string.
        std::string value = line.substr(colon + 2);
        // Lines end in CR LF: a stored ETag must compare equal to the next.
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        // The engine's WWW gives its status line as a "Status" entry.
        if (name == "STATUS" && value.compare(0, 4, "HTTP") == 0)
            StatusFromLine(value, status);
        // A repeated name keeps its last value.
        headers[name] = value;
        expectStatus = false;
    }
    if (error != nullptr)
    {
        // The engine's WWW words its HTTP errors ("not found"): the answer's
        // own failing status then stands. A success status beside an error
        // is a cut transfer: it fails as 0.
        const char* digits = error;
        while (*digits == ' ' || *digits == '\t')
            ++digits;
        // An error "503 busy" gives 503 whatever was parsed; "not found" beside a parsed 404
        // leaves 404; "connection lost" beside a 200 gives 0.
        if ((*digits >= '0' && *digits <= '9') || status == 0 || (status >= 200 && status <= 204))
            status = LeadingNumber(error);
    }
    else if (status == 0)
        status = 200;
    return hadLine;
}

// ---- the WWW client ----

WWWRestClient::~WWWRestClient()
{
    Reset();
}

void WWWRestClient::ReleaseWWW()
{
    if (m_WWW != nullptr)
    {
        WWW::Release(m_WWW);
        m_WWW = nullptr;
    }
}

// Clears the last outcome but keeps the address, body, request headers and receiver, so the client
// can be started again. The receiver loses only its done flag.
void WWWRestClient::Reset()
{
    m_StatusCode = 0;
    m_ResultState = 0;
    m_ResponseHeaders.clear();
    ReleaseWWW();
    if (m_Downloader != nullptr)
        m_Downloader->ResetState();
}

bool WWWRestClient::StartRequest()
{
    Reset();
    HeaderMap headers;
    for (const auto& h : m_RequestHeaders)
        headers[h.first] = h.second;
    // Get and Post both end here, so the body alone tells them apart. WWW takes the length as an
    // int, hence the upper limit; null and -1 stand for no body.
    const bool hasBody = m_Body != nullptr && m_BodyLength > 0 && m_BodyLength <= size_t(INT_MAX);
    m_WWW = WWW::Create(m_Url.c_str(), hasBody ? m_Body : nullptr, hasBody ? int(m_BodyLength) : -1, headers, false,
                        Hash128(), 0);
    return m_WWW != nullptr;
}

// False again once Update has released the WWW: the end of a request is read from the receiver's
// done flag.
bool WWWRestClient::IsDone()
{
    return m_WWW != nullptr && m_WWW->IsDone();
}

void WWWRestClient::EvaluateResponse()
{
    // A set result state means the answer is already parsed. The getters may get here before
    // Update does, and still work after the WWW is gone.
    if (m_WWW == nullptr || m_ResultState != 0)
        return;
    const char* error = m_WWW->GetError();
    if (!m_WWW->IsDone() && error == nullptr)
        return;
    ParseResponseHeaderText(m_WWW->GetResponseHeaders(), m_ResponseHeaders, m_StatusCode, error);
    m_ResultState = m_StatusCode >= 200 && m_StatusCode <= 204 ? 1 : 2;
}

void WWWRestClient::Update()
{
    if (m_Downloader == nullptr || m_WWW == nullptr)
        return;
    // A transport error ends the request before the WWW reports done.
    if (!m_WWW->IsDone() && m_WWW->GetError() == nullptr)
        return;
    EvaluateResponse();
    RestDownloader* downloader = m_Downloader;
    if (m_ResultState == 1)
    {
        // The body is passed on while the WWW still holds it. The WWW is released before the
        // receiver is told, because a request started from that callback would otherwise be
        // released here in its place.
        downloader->OnReceiveData(m_WWW->GetData(), m_WWW->GetSize());
        ReleaseWWW();
        downloader->OnSucceeded();
    }
    else
    {
        ReleaseWWW();
        downloader->OnFailed();
    }
}

int32_t WWWRestClient::GetStatusCode()
{
    EvaluateResponse();
    return m_StatusCode;
}

const WWWRestHeaderMap& WWWRestClient::GetResponseHeaders()
{
    EvaluateResponse();
    return m_ResponseHeaders;
}

// ---- file receivers ----

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_File.IsOpen())
        m_File.Close();
    m_Opened = false;
}

bool RestFileDownloader::SetFilePath(const std::string& path)
{
    if (m_Ready)
        CloseFile();
    // Stays false until folder and file are in place, so that OnData takes nothing after a failed
    // call.
    m_Ready = false;
    m_OpenFailed = false;
    m_Written = 0;
    m_Path = path;
    const size_t slash = path.find_last_of('/');
    const std::string parent = slash == std::string::npos ? std::string() : path.substr(0, slash);
    if (!parent.empty() && !CreateDirectoryRecursive(parent))
        return false;
    if (!EnsureFileCanBeCreated(path))
        return false;
    m_Ready = true;
    return true;
}

bool RestFileDownloader::OpenFile()
{
    // Bit 3 excludes the file from device backups; bit 1 rides along.
    SetFileFlags(m_Path, 10, 10);
    if (!m_File.Open(m_Path, kFileOpenWrite))
    {
        m_OpenFailed = true;
        return false;
    }
    m_Opened = true;
    return true;
}

size_t RestFileDownloader::OnData(const void* bytes, size_t count)
{
    if (m_OpenFailed || !m_Ready)
        return 0;
    // The file is opened before the count is looked at: a call with zero bytes still replaces the
    // old content, which SaveFile relies on.
    if (!m_Opened && !OpenFile())
        return 0;
    if (count == 0)
        return 0;
    const uint64_t before = m_File.GetTransferred();
    m_File.Write(bytes, count);
    const uint64_t wrote = m_File.GetTransferred() - before;
    m_Written += wrote;
    return size_t(wrote);
}

void RestFileDownloader::OnSuccess()
{
    if (m_Ready)
        CloseFile();
    RestDownloader::OnSuccess();
}

void RestFileDownloader::OnFailure()
{
    if (m_Ready)
        CloseFile();
    RestDownloader::OnFailure();
}
} // namespace CloudWebService
} // namespace ZazavEngine
