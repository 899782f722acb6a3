#include "Runtime/WebRequest/WebRequestHeaders.h"

#include <cstring>

namespace
{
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

bool HeaderNameLess::operator()(const std::string& a, const std::string& b) const
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; i++)
    {
        const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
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
