/*
 * Checks, stores, writes out and reads back the headers of web requests and responses. A header
 * set by a caller passes the name test, the value test and the reserved list in SetRequestHeader
 * before AddHeader stores it, while header text read by ParseHeaders reaches AddHeader without
 * those tests. HeaderNameLess orders the map, so finding and inserting treat names that differ
 * only in letter case as one. The functions keep no state and take no lock, so the caller guards a
 * map that several threads use.
 */
#include "Runtime/WebRequest/WebRequestHeaders.h"

#include <cstring>

namespace
{
// Folds ASCII letters only, whatever the locale; bytes of 0x80 and above stay as they are.
unsigned char Fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}
} // namespace

const char* const HeaderHelper::kReservedHeaderNames[19] = {
    "Accept-Charset", "Access-Control-Request-Headers", "Access-Control-Request-Method", "Connection",
    "Content-Length", "Date", "DNT", "Expect", "Host", "Keep-Alive", "Origin", "Referer", "TE", "Trailer",
    "Transfer-Encoding", "Upgrade", "User-Agent", "Via", "X-Zazav-Version"};

// An empty name passes the loop, so SetRequestHeader tests for that itself.
bool HeaderHelper::IsValidHeaderName(const std::string& name)
{
    static const char kSeparators[] = "()<>@,;:\\\"/[]?={}";
    for (char c : name)
    {
        // Signed bytes: 0x80 and above fall below 0x21.
        const signed char b = static_cast<signed char>(c);
        if (b < 0x21 || b > 0x7E)
            return false;
        // strchr would also match a NUL byte with the list's terminator, but the range test has
        // already refused it.
        if (std::strchr(kSeparators, c) != nullptr)
            return false;
    }
    return true;
}

// An empty value is valid. Quotes must be closed by the end, so a lone quote is refused.
bool HeaderHelper::IsValidHeaderValue(const std::string& value)
{
    bool inQuotes = false;
    const int depth = 0; // comments are refused, so it never grows
    const size_t n = value.size();
    for (size_t i = 0; i < n; i++)
    {
        const signed char b = static_cast<signed char>(value[i]);
        if (b == '"')
        {
            inQuotes = !inQuotes;
            continue;
        }
        if (b == '\\')
        {
            if (!inQuotes)
                return false;
            // The escaped byte is otherwise free, but never a control byte:
            // an escaped CR or LF would still end the header on the wire.
            if (i + 1 < n)
            {
                const signed char e = static_cast<signed char>(value[i + 1]);
                if (e < 0x20 || e == 0x7F)
                    return false;
            }
            // Skips the escaped byte, so an escaped quote does not close the string. A backslash
            // as the last byte leaves the quotes open and fails at the return.
            ++i;
            continue;
        }
        if (b == '\r')
        {
            // A fold needs one byte after the CR LF, so a value ending in CR LF is refused. A bare
            // LF falls to the control-byte test below.
            if (i + 2 >= n || value[i + 1] != '\n' || (value[i + 2] != ' ' && value[i + 2] != '\t'))
                return false;
            i += 2;
            continue;
        }
        if (!inQuotes && (b == '(' || b == ')'))
            return false;
        if (b < 0x20 || b == 0x7F)
            return false;
    }
    return !inQuotes && depth == 0;
}

int HeaderHelper::SetRequestHeader(HeaderMap& headers, const std::string& name, const std::string& value,
                                   bool replace)
{
    if (name.empty() || !IsValidHeaderName(name))
        return kWebRequestInvalidHeaderName;
    if (!IsValidHeaderValue(value))
        return kWebRequestInvalidHeaderValue;
    for (const char* reserved : kReservedHeaderNames)
        if (name == reserved)
            return kWebRequestReservedHeaderName;
    return AddHeader(headers, name, value, replace);
}

// Two names are the same key when neither is less. When one is a prefix of the other the shorter
// sorts first: "Accept" comes before "accept-charset".
bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a.data());
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b.data());
    for (size_t i = 0; i < n; i++)
    {
        // Equal bytes need no folding: the common case of names that match.
        if (p[i] == q[i])
            continue;
        const unsigned char x = Fold(p[i]);
        const unsigned char y = Fold(q[i]);
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

int HeaderHelper::AddHeader(HeaderMap& headers, const std::string& name, const std::string& value, bool replace)
{
    HeaderMap::iterator it = headers.find(name);
    if (it == headers.end())
        headers.emplace(name, value);
    else if (replace)
        it->second = value;
    else
        it->second += "," + value;
    return 0;
}

// The pointer leads into the map: it is valid while the entry exists and shows later changes by
// AddHeader.
const std::string* HeaderHelper::GetHeader(const HeaderMap& headers, const std::string& name)
{
    HeaderMap::const_iterator it = headers.find(name);
    return it != headers.end() ? &it->second : nullptr;
}

std::string HeaderHelper::FormatHeaders(const HeaderMap& headers)
{
    std::string text;
    for (const auto& h : headers)
        text += h.first + ": " + h.second + "\r\n";
    return text;
}

void HeaderHelper::ParseHeaders(HeaderMap& headers, const char* text)
{
    if (text == nullptr)
        return;
    const size_t length = std::strlen(text);
    bool onlyBlank = true;
    for (size_t i = 0; i < length && onlyBlank; i++)
        onlyBlank = IsBlank(text[i]) || IsLineEnd(text[i]);
    if (!onlyBlank)
        ParseHeaderBlock(headers, text, length);
}

// Splits each line at its first colon, so a value such as 10:30 stays whole. A status line without
// a colon is dropped. Blanks before the value are skipped, those after it are kept.
int HeaderHelper::ParseHeaderBlock(HeaderMap& headers, const char* data, size_t length)
{
    size_t pos = 0;
    while (pos < length)
    {
        // A line without a colon is dropped: the search starts again at its
        // end.
        size_t colon = pos;
        while (colon < length && data[colon] != ':' && !IsLineEnd(data[colon]))
            ++colon;
        if (colon < length && IsLineEnd(data[colon]))
        {
            pos = colon;
            while (pos < length && IsLineEnd(data[pos]))
                ++pos;
            continue;
        }
        while (pos < length && IsLineEnd(data[pos]))
            ++pos;
        if (colon >= length)
            break;
        const std::string name(data + pos, colon - pos);
        size_t end = colon + 1;
        while (end < length && !IsLineEnd(data[end]))
            ++end;
        size_t value = colon + 1;
        while (value < end && IsBlank(data[value]))
            ++value;
        // A repeated name collects its values: "A: 1" then "A: 2" gives "1,2". An empty value
        // replaces instead, so "A: 1" then "A:" leaves A empty.
        if (value < end)
            AddHeader(headers, name, std::string(data + value, end - value), false);
        else
            AddHeader(headers, name, std::string(), true);
        pos = end;
        while (pos < length && IsLineEnd(data[pos]))
            ++pos;
    }
    return 0;
}
