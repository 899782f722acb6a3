/*
 * Checks the path string helpers against tables of literal inputs and expected results. The table
 * loops use non-fatal expectations that print the input on a mismatch, so one bad row does not
 * hide the rows after it. The rows lean towards the edges: empty strings, doubled or trailing
 * slashes, dots in directory names, and prefixes that end inside a component. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Files/PathNameUtility.h"

namespace
{
struct Case2
{
    const char* a;
    const char* b;
    const char* expected;
};
struct Case1
{
    const char* in;
    const char* expected;
};
} // namespace

TEST(PathNameUtility, AppendPathName)
{
    // One slash at most is added or dropped at the seam: "a//" and "//b" hold four slashes between
    // them and give "a///b" with three. An empty side adds no separator.
    const Case2 cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"", "b", "b"},   {"a", "", "a"},       {"a/", "b", "a/b"},
        {"a", "/b", "a/b"},  {"", "", ""},      {"/", "/", "/"}, {"a//", "//b", "a///b"}, {"/", "b", "/b"},
    };
    for (const Case2& c : cases)
        EXPECT_EQ(AppendPathName(c.a, c.b), c.expected) << c.a << " + " << c.b;
    EXPECT_EQ(AppendPathNameExtension("dir/file", "txt"), "dir/file.txt");
    EXPECT_EQ(AppendPathNameExtension("dir/file", ""), "dir/file");
}

TEST(PathNameUtility, Extensions)
{
    // A dot counts only in the last component, so "dir.x/file" has no extension, while ".hidden"
    // is all extension.
    const Case1 get[] = {
        {"x/.cfg", "cfg"}, {"abc", ""}, {"archive.", ""}, {"dir.x/file", ""}, {"a.tar.gz", "gz"},
        {".hidden", "hidden"}, {"", ""}, {"dir/file.txt", "txt"},
    };
    for (const Case1& c : get)
        EXPECT_EQ(GetPathNameExtension(c.in), c.expected) << c.in;
    // Just the last extension goes, together with its dot: "dir/file.tar.gz" keeps ".tar".
    const Case1 del[] = {
        {"dir.v2/file", "dir.v2/file"}, {"dir/file.tar.gz", "dir/file.tar"}, {"abc", "abc"},
        {"archive.", "archive"}, {"x/.cfg", "x/"}, {"", ""},
    };
    for (const Case1& c : del)
        EXPECT_EQ(DeletePathNameExtension(c.in), c.expected) << c.in;
}

TEST(PathNameUtility, Components)
{
    // Trailing slashes are passed over before the cut, so "a/b//" gives "a". A root slash in front
    // of a name survives, but "///" has no name and gives an empty string.
    const Case1 parent[] = {
        {"/a", "/"}, {"a/b/", "a"}, {"abc", ""}, {"///", ""}, {"", ""}, {"a//b", "a"}, {"//a", "/"},
        {"/a/b/c", "/a/b"}, {"a/b//", "a"},
    };
    for (const Case1& c : parent)
        EXPECT_EQ(DeleteLastPathNameComponent(c.in), c.expected) << c.in;
    // The second argument lists the accepted separators; the cut falls at whichever of them comes
    // last.
    EXPECT_EQ(DeleteLastPathNameComponent("a\\b/c", "/\\"), "a\\b");
    EXPECT_EQ(DeleteLastPathNameComponent("a\\b", "/\\"), "a");

    // Unlike the parent lookup above, a trailing slash is not passed over here: "a/" has an empty
    // last component.
    const Case1 last[] = {{"a/b/c", "c"}, {"abc", "abc"}, {"a/", ""}, {"/", ""}};
    for (const Case1& c : last)
        EXPECT_EQ(GetLastPathNameComponent(c.in), c.expected) << c.in;
    const Case1 first[] = {{"a/b/c", "b/c"}, {"abc", ""}, {"/x", "x"}};
    for (const Case1& c : first)
        EXPECT_EQ(GetPathWithoutFirstComponent(c.in), c.expected) << c.in;
    // The slash goes only when a name follows it directly, so "/" and "//a" stay whole.
    const Case1 strip[] = {{"/a", "a"}, {"/", "/"}, {"//a", "//a"}, {"a", "a"}, {"", ""}};
    for (const Case1& c : strip)
        EXPECT_EQ(StripLeadingSlash(c.in), c.expected) << c.in;
}

TEST(PathNameUtility, BackslashesPrefixesAndSplitting)
{
    // This must be a writable array, because the conversion happens in place.
    char text[] = "C:\\data\\file";
    ConvertBackslashes(text);
    EXPECT_STREQ(text, "C:/data/file");

    const char* path = "archive:/CAB-1/file";
    EXPECT_STREQ(SkipPathPrefix(path, "archive:", 8, true), "CAB-1/file");
    // EXPECT_EQ compares the two pointers, not the text: on a miss the caller gets back the very
    // pointer it passed in.
    EXPECT_EQ(SkipPathPrefix(path, "mem:", 4, true), path);
    // With false as the last argument the prefix may also lie further inside the path, and both
    // slashes behind it are skipped.
    EXPECT_STREQ(SkipPathPrefix("x/Data//y", "Data", 4, false), "y");
    EXPECT_STREQ(SkipPathPrefix("x/Data", "none", 4, false), "x/Data");

    // Empty pieces between, before and after the separators are dropped, so 11 characters with
    // seven slashes yield three pieces.
    std::vector<std::string> pieces = SplitString("//a/bc///d/", 11, '/');
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0], "a");
    EXPECT_EQ(pieces[1], "bc");
    EXPECT_EQ(pieces[2], "d");
    EXPECT_EQ(SplitString("a,b", 1, ',').size(), 1u); // only the given length
    EXPECT_TRUE(SplitString("", 0, ',').empty());
}

TEST(PathNameUtility, ReplacePathPrefixOnlyReplacesARealPrefix)
{
    // Slashes and backslashes match each other, a trailing slash on the old prefix makes no
    // difference, and an empty old prefix puts the new one in front.
    const struct
    {
        const char* path;
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"/old/root/file", "/old/root", "/new", "/new/file"},
        {"\\old\\root\\file", "/old/root/", "/new/", "/new/file"},
        {"/old/root", "/old/root", "/new", "/new"},
        {"rel/x", "", "/base", "/base/rel/x"},
        // Not a prefix: unchanged (cutting its length would mangle the path).
        {"/other/tree/file", "/old/root", "/new", "/other/tree/file"},
        // A prefix only at a component boundary.
        {"/old/rootless/file", "/old/root", "/new", "/old/rootless/file"},
        {"C:\\x\\y", "C:/x", "D:", "D:/y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplacePathPrefix(c.path, c.from, c.to), c.expected) << c.path;
}
