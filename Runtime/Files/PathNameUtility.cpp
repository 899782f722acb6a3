/*
 * Joins, cuts and rewrites path strings by searching for '/' and '.', without asking any file
 * system whether the path exists. Functions that take views return new strings, so results outlive
 * their inputs; SkipPathPrefix instead returns a pointer into the caller's text. Only
 * ConvertBackslashes and ReplacePathPrefix turn '\\' into '/'; elsewhere a backslash is an
 * ordinary character unless passed as a separator. ReplacePathPrefix converts its own copies
 * first, then joins with AppendPathName.
 */
#include "Runtime/Files/PathNameUtility.h"

#include <cstring>

std::string AppendPathName(std::string_view a, std::string_view b)
{
    // The early returns also make back() and front() below valid, as neither may be called on an
    // empty view.
    if (a.empty())
        return std::string(b);
    if (b.empty())
        return std::string(a);
    std::string out;
    out.reserve(a.size() + b.size() + 1);
    out.append(a);
    bool aSlash = a.back() == '/';
    bool bSlash = b.front() == '/';
    if (aSlash && bSlash)
        out.append(b.substr(1));
    else
    {
        if (!aSlash && !bSlash)
            out.push_back('/');
        out.append(b);
    }
    return out;
}

std::string AppendPathNameExtension(std::string_view path, std::string_view extension)
{
    std::string out(path);
    if (!extension.empty())
    {
        out.push_back('.');
        out.append(extension);
    }
    return out;
}

std::string GetPathNameExtension(std::string_view path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::string();
    // A '/' after the dot means the dot belongs to a folder: "a.b/c" has no extension.
    if (path.find('/', dot + 1) != std::string_view::npos)
        return std::string();
    return std::string(path.substr(dot + 1));
}

std::string DeletePathNameExtension(std::string_view path)
{
    size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(path);
    size_t slash = path.rfind('/');
    if (slash != std::string_view::npos && slash > dot)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string GetLastPathNameComponent(std::string_view path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    // A trailing '/' leaves an empty last component: "a/b/" gives "".
    return std::string(path.substr(slash + 1));
}

std::string DeleteLastPathNameComponent(std::string_view path, std::string_view separators)
{
    // Trailing separators are dropped first, then the last component, then the separators before
    // it: "a//b/" becomes "a//b", "a/", then "a".
    size_t end = path.find_last_not_of(separators);
    if (end == std::string_view::npos)
        return std::string(); // empty, or only separators
    std::string_view rest = path.substr(0, end + 1);
    size_t sep = rest.find_last_of(separators);
    if (sep == std::string_view::npos)
        return std::string();
    std::string_view before = rest.substr(0, sep);
    size_t last = before.find_last_not_of(separators);
    if (last == std::string_view::npos)
        return "/";
    return std::string(before.substr(0, last + 1));
}

std::string GetPathWithoutFirstComponent(std::string_view path)
{
    size_t slash = path.find('/');
    if (slash == std::string_view::npos)
        return std::string();
    // A leading '/' counts as ending an empty first component, so "/a/b" gives "a/b".
    return std::string(path.substr(slash + 1));
}

std::string StripLeadingSlash(std::string_view path)
{
    if (path.size() > 1 && path[0] == '/' && path[1] != '/')
        return std::string(path.substr(1));
    return std::string(path);
}

void ConvertBackslashes(char* text)
{
    if (text == nullptr)
        return;
    for (; *text != '\0'; ++text)
        if (*text == '\\')
            *text = '/';
}

void ConvertBackslashes(std::string& text)
{
    for (char& c : text)
        if (c == '\\')
            c = '/';
}

const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored)
{
    const char* at = nullptr;
    if (anchored)
    {
        // A text shorter than the prefix differs at its terminating zero, so it is returned whole.
        if (std::strncmp(text, prefix, prefixLength) != 0)
            return text;
        at = text;
    }
    else
    {
        std::string_view haystack(text);
        size_t pos = haystack.find(std::string_view(prefix, prefixLength));
        if (pos == std::string_view::npos)
            return text;
        at = text + pos;
    }
    at += prefixLength;
    while (*at == '/')
        ++at;
    return at;
}

std::vector<std::string> SplitString(const char* text, size_t length, char separator)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Runs one step past the last character to flush the final piece; testing i == length first
    // keeps text[length] unread.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

std::string ReplacePathPrefix(std::string_view path, std::string_view oldPrefix, std::string_view newPrefix)
{
    std::string p(path), o(oldPrefix), n(newPrefix);
    ConvertBackslashes(p);
    ConvertBackslashes(o);
    ConvertBackslashes(n);
    // Only a real prefix is replaced, and only at a component boundary:
    // cutting its length off a path that does not start with it would mangle
    // an unrelated path.
    if (p.compare(0, o.size(), o) != 0)
        return p;
    // With old prefix "a/b", "a/bc" stays as it is, while "a/b/c" goes on with "/c" as its
    // remainder.
    if (!o.empty() && o.back() != '/' && p.size() > o.size() && p[o.size()] != '/')
        return p;
    return AppendPathName(n, std::string_view(p).substr(o.size()));
}
