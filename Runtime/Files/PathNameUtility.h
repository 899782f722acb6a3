#pragma once

// Path strings: '/' is the only separator; a component is the text between
// two '/'. Pure functions on strings, safe on any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// a and b with exactly one '/' between them; either side may be empty.
std::string AppendPathName(std::string_view a, std::string_view b);
// path + "." + extension, or path when the extension is empty.
std::string AppendPathNameExtension(std::string_view path, std::string_view extension);
// The text after the last '.', unless a '/' follows it ("x/.cfg" gives "cfg").
std::string GetPathNameExtension(std::string_view path);
// The path without its last '.' and what follows, unless a '/' follows it.
std::string DeletePathNameExtension(std::string_view path);
std::string GetLastPathNameComponent(std::string_view path);
// The parent: "/" for "/a", "a" for "a/b/", empty for "abc" or "///".
std::string DeleteLastPathNameComponent(std::string_view path, std::string_view separators = "/");
std::string GetPathWithoutFirstComponent(std::string_view path);
// Drops one leading '/' unless the path is "/" or starts with "//".
std::string StripLeadingSlash(std::string_view path);

// Replaces every '\\' by '/' up to the terminating zero.
void ConvertBackslashes(char* text);
void ConvertBackslashes(std::string& text);

// Anchored: when `text` starts with the prefix, the position after it and any
// '/' that follow, else `text`. Not anchored: the same after the prefix's
// first occurrence anywhere, or `text` when it does not occur.
const char* SkipPathPrefix(const char* text, const char* prefix, size_t prefixLength, bool anchored);

// The non-empty pieces between separator characters, in order.
std::vector<std::string> SplitString(const char* text, size_t length, char separator);

// With '\\' read as '/' in all three: when the path starts with the old
// prefix (ending there or at a '/'), that prefix is replaced by the new one
// (joined with AppendPathName); any other path is answered unchanged.
std::string ReplacePathPrefix(std::string_view path, std::string_view oldPrefix, std::string_view newPrefix);
