#include "platform/http/HttpConnection.h"

#include <strings.h>

#include <cctype>

const std::string* HttpResponse::Header(const char* name) const
{
    for (const auto& h : headers)
        if (strcasecmp(h.first.c_str(), name) == 0)
            return &h.second;
    return nullptr;
}

HttpConnection::HttpConnection(HttpRequest request, HttpConnectionDelegate* delegate)
    : m_Request(std::move(request)), m_Delegate(delegate)
{
}

// No network in this build: every request ends in a failure, never in a
// silent success.
void HttpConnection::Run()
{
    if (m_Delegate == nullptr)
        return;
    if (IsCancelled())
        m_Delegate->DidFailWithError(kHttpErrorCancelled, "cancelled");
    else
        m_Delegate->DidFailWithError(kHttpErrorCannotConnectToHost, "no network in this build");
}

// scheme://[user@]host[:port]/... as "host:port" in lower case, the port
// defaulting to the scheme's.
std::string HttpAuthorityOf(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return "";
    std::string schemeName = url.substr(0, scheme);
    for (char& c : schemeName)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    size_t begin = scheme + 3;
    size_t end = url.find_first_of("/?#", begin);
    std::string authority = url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);
    const size_t bracket = authority.rfind(']');
    const size_t colon = authority.rfind(':');
    const bool hasPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket);
    if (authority.empty() || (hasPort && colon == 0))
        return "";
    if (!hasPort)
    {
        const char* port = schemeName == "https" || schemeName == "wss" ? "443"
                           : schemeName == "http" || schemeName == "ws" ? "80"
                           : schemeName == "ftp"                        ? "21"
                                                                        : nullptr;
        if (port != nullptr)
            authority += std::string(":") + port;
    }
    for (char& c : authority)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return authority;
}

const char* HttpLocalizedStringForStatusCode(int64_t status)
{
    switch (status)
    {
    case 100: return "continue";
    case 101: return "switching protocols";
    case 200: return "no error";
    case 201: return "created";
    case 202: return "accepted";
    case 203: return "non-authoritative information";
    case 204: return "no content";
    case 205: return "reset content";
    case 206: return "partial content";
    case 300: return "multiple choices";
    case 301: return "moved permanently";
    case 302: return "found";
    case 303: return "see other";
    case 304: return "not modified";
    case 305: return "needs proxy";
    case 307: return "temporarily redirected";
    case 308: return "permanent redirect";
    case 400: return "bad request";
    case 401: return "unauthorized";
    case 402: return "payment required";
    case 403: return "forbidden";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 406: return "unacceptable";
    case 407: return "proxy authentication required";
    case 408: return "request timed out";
    case 409: return "conflict";
    case 410: return "no longer exists";
    case 411: return "length required";
    case 412: return "precondition failed";
    case 413: return "request too large";
    case 414: return "requested URL too long";
    case 415: return "unsupported media type";
    case 416: return "requested range not satisfiable";
    case 417: return "expectation failed";
    case 500: return "internal server error";
    case 501: return "unimplemented";
    case 502: return "bad gateway";
    case 503: return "service unavailable";
    case 504: return "gateway timed out";
    case 505: return "unsupported version";
    default: break;
    }
    if (status >= 100 && status < 200)
        return "informational";
    if (status >= 200 && status < 300)
        return "success";
    if (status >= 300 && status < 400)
        return "redirected";
    if (status >= 400 && status < 500)
        return "client error";
    if (status >= 500 && status < 600)
        return "server error";
    return "unknown";
}

void SetHttpTimeouts(long, long) {}
void SetHttpExtraTrustedCertificates(const std::string&) {}
