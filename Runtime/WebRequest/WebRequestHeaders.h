#pragma once

// Header maps of web requests and responses (names unique whatever their
// letter case, a stored name keeps the case it was first inserted with) and
// the response record the transports fill.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

struct HeaderNameLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};

typedef std::map<std::string, std::string, HeaderNameLess> HeaderMap;

// Result codes of web requests, their handlers and the transport: 0 is
// success; a transfer ending with 2 or more has failed.
enum WebRequestResult : int
{
    kWebRequestOK = 0,
    kWebRequestAborted = 17,
    kWebRequestRedirectLimitExceeded = 18,
    kWebRequestRedirectLimitInvalid = 29,
    kWebRequestNoRedirectLocation = 30,
    kWebRequestHandlerChangedAfterSend = 31,
    kWebRequestInvalidHeaderName = 32,
    kWebRequestInvalidHeaderValue = 33,
    kWebRequestReservedHeaderName = 34,
    kWebRequestAlreadySent = 35,
    // A redirect to another scheme than http and https, or from https to
    // http: the shell's backend refuses to follow either.
    kWebRequestRedirectRefused = 36,
    // The connection failed: refused, reset, timed out, or an answer
    // without a status line.
    kWebRequestTransferFailed = 37,
};

namespace HeaderHelper
{
// The 19 names scripts may not set, compared exactly (case-sensitively).
extern const char* const kReservedHeaderNames[19];

// Bytes 0x21-0x7E that are none of the separators.
bool IsValidHeaderName(const std::string& name);
// Quoted strings and folded lines (CR LF, then space or tab) allowed;
// comments, control bytes and bytes of 0x80 or above refused.
bool IsValidHeaderValue(const std::string& value);
// 32 for an empty or invalid name, 33 for an invalid value, 34 for a
// reserved name; else AddHeader and 0. The map is unchanged on an error.
int SetRequestHeader(HeaderMap& headers, const std::string& name, const std::string& value, bool replace);
// A present name gets the new value (replace) or its old value, "," and the
// new one.
int AddHeader(HeaderMap& headers, const std::string& name, const std::string& value, bool replace);
const std::string* GetHeader(const HeaderMap& headers, const std::string& name);
// "Name: value\r\n" per entry in map order.
std::string FormatHeaders(const HeaderMap& headers);
// A header text as the shell builds it; empty or white-space-only text adds
// nothing.
void ParseHeaders(HeaderMap& headers, const char* text);
int ParseHeaderBlock(HeaderMap& headers, const char* data, size_t length);
} // namespace HeaderHelper

class StatusHelper
{
public:
    virtual ~StatusHelper() = default;
    virtual int64_t GetStatusCode() const { return m_StatusCode; }
    virtual int SetStatusCode(int64_t code)
    {
        m_StatusCode = code;
        return 0;
    }
    virtual bool IsErrorStatus() const { return m_StatusCode >= 400; }
    virtual bool IsFinalStatus() const { return !IsRedirectStatus() && m_StatusCode != 100 && m_StatusCode != 101; }
    virtual bool IsRedirectStatus() const { return IsRedirect(m_StatusCode); }

    static bool IsRedirect(int64_t code) { return code >= 300 && code <= 308 && code != 304 && code != 306; }

    HeaderMap& GetResponseHeaders() { return m_Headers; }
    const HeaderMap& GetResponseHeaders() const { return m_Headers; }
    // The WWW transport's single response keeps its URL here.
    std::string& GetURL() { return m_URL; }

private:
    int64_t m_StatusCode = 0;
    HeaderMap m_Headers;
    std::string m_URL;
};
