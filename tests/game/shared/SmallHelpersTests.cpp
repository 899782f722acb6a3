// The text writer and indentation, the guards and swap, and the path
// joining helpers.

#include "game/shared/Guard.h"
#include "game/shared/PathUtil.h"
#include "game/shared/TextWriter.h"
#include "game/simulation/kernel/Fixed.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using game_test::ClassNameOf;
using game_test::Raised;

// Adds nothing to the shared world; it only names the suite for these tests.
class SmallHelpersTest : public game_test::GameTestWorld
{
};

TEST_F(SmallHelpersTest, TextWriterWritesLineFeedsAndKeepsItsCapacity)
{
    TextWriter fresh;
    fresh.WriteLine();
    EXPECT_EQ(fresh.ToString(), "\n");
    EXPECT_EQ(fresh.Length(), 1);

    TextWriter report(TextWriter::kReportCapacity);
    report.WriteLine("unit 7");
    // The hex escape ends only because r is not a hex digit; a letter from a to f there would be
    // read as part of it.
    report.Write(script::StringNew("h\xC3\xA9ros")); // é is one unit
    // The cast picks the string overload for a null pointer, which writes nothing and raises
    // nothing.
    report.Write(static_cast<script::String*>(nullptr));
    // Six for the first line, one for the line feed and five for the word, counted in UTF-16
    // units. The same text in UTF-8 takes 13 bytes.
    EXPECT_EQ(report.Length(), 12);
    EXPECT_EQ(report.ToString(), "unit 7\nh\xC3\xA9ros");
    EXPECT_EQ(game_test::Utf8(report.ToManagedString()), "unit 7\nh\xC3\xA9ros");
    report.Clear();
    report.Write("abc");
    EXPECT_EQ(report.ToString(), "abc");
    EXPECT_EQ(report.Length(), 3);
    // Clear drops the text but not the buffer, so a reused writer does not have to grow again.
    EXPECT_GE(report.Capacity(), size_t(0x80000));
}

TEST_F(SmallHelpersTest, IndentIsTwoSpacesPerLevel)
{
    EXPECT_EQ(StringUtil::Indent(0), "");
    EXPECT_EQ(StringUtil::Indent(1), "  ");
    EXPECT_EQ(StringUtil::Indent(3), "      ");
    EXPECT_EQ(ClassNameOf(Raised([] { StringUtil::Indent(-1); })), "System.ArgumentOutOfRangeException");
}

TEST_F(SmallHelpersTest, GuardsRaiseArgumentNullWithTheirName)
{
    script::String* text = script::StringNew("x");
    EXPECT_EQ(Guard::NotNull(text), text);
    EXPECT_EQ(Guard::NotNull(text, "text"), text);
    // Without a name the exception still has the same class, but its parameter name stays null
    // rather than empty.
    script::Object* plain = Raised([] { Guard::NotNull(static_cast<script::String*>(nullptr)); });
    EXPECT_EQ(ClassNameOf(plain), "System.ArgumentNullException");
    EXPECT_EQ(static_cast<script::ArgumentException*>(plain)->get_ParamName(), nullptr);
    script::Object* named = Raised([] { Guard::NotNull(static_cast<script::Object*>(nullptr), "owner"); });
    EXPECT_EQ(game_test::Utf8(static_cast<script::ArgumentException*>(named)->get_ParamName()), "owner");

    Fixed a = Fixed::FromRaw(5), b = Fixed::FromRaw(-7);
    // Works on the references, so the callers' own values change places; the raw values differ in
    // sign and size to make that plain.
    GenericUtil::Swap(a, b);
    EXPECT_EQ(a.raw, -7);
    EXPECT_EQ(b.raw, 5);
}

TEST_F(SmallHelpersTest, PathJoiningNormalisesTheSeparators)
{
    // The joint always ends up with exactly one slash, whether the two sides bring several, one or
    // none. Only the joint is touched, so the double slash after a URL scheme survives.
    struct Case
    {
        const char* base;
        const char* relative;
        const char* joined;
    } cases[] = {
        {"a/b//", "c", "a/b/c"},
        {"a/b", "/c", "a/b/c"},
        {"a/b", "c", "a/b/c"},
        {"http://host/x/", "y.zip", "http://host/x/y.zip"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathUtil::Join(c.base, c.relative), c.joined) << c.base << " + " << c.relative;

    // All trailing slashes are removed first and then the given number is added, so three become
    // two. A negative number counts as zero.
    EXPECT_EQ(PathUtil::WithTrailingSlashes("x///", 2), "x//");
    EXPECT_EQ(PathUtil::WithTrailingSlashes("x///", 0), "x");
    EXPECT_EQ(PathUtil::WithTrailingSlashes("x", -3), "x");
    // A suffix that starts a query is attached directly, while any other gets a slash in between.
    EXPECT_EQ(PathUtil::JoinSuffix("a/b/", "?v=2"), "a/b?v=2");
    EXPECT_EQ(PathUtil::JoinSuffix("a/b/", "c"), "a/b/c");
    EXPECT_EQ(PathUtil::SetTrailingMarker("a/b", true), "a/b/");
    // Setting the marker twice gives the same path, and clearing it removes every trailing slash,
    // not just one.
    EXPECT_EQ(PathUtil::SetTrailingMarker("a/b/", true), "a/b/");
    EXPECT_EQ(PathUtil::SetTrailingMarker("a/b///", false), "a/b");
    // Nothing has been logged up to here, so the single entry checked below must come from the
    // call that follows.
    EXPECT_EQ(game_test::CountLog(2), 0);

    EXPECT_EQ(PathUtil::WithTrailingSlashes("", 1), "");
    ASSERT_EQ(game_test::CountLog(2), 1); // through the engine's Debug by default
    EXPECT_EQ(game_test::Log()[0].text, PathUtil::kEmptyPathWarning);
}
} // namespace
