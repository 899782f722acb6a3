// Stage blocks cut from combined shader sources, array uniform names, the
// uniform cache layout and ASCII upper-casing.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/ShaderSourceUtilities.h"

TEST(ShaderSourceUtilities, ExtractDefineBlocksCutsMatchingBlocksAndKeepsTheRest)
{
    struct Case
    {
        const char* source;
        const char* block;
        const char* rest;
    };
    const Case cases[] = {
        // A nested conditional stays inside the block, directives included.
        {"common\n#ifdef VERTEX\nA\n#if X\nB\n#endif\nC\n#endif\ntail\n", "\nA\n#if X\nB\n#endif\nC\n",
         "common\ntail\n"},
        // No pattern: nothing, the whole source is the rest.
        {"plain text\n", "", "plain text\n"},
        // A longer define name that only begins with the wanted one.
        {"#ifdef VERTEXFOO\nx\n#endif\n", "", "#ifdef VERTEXFOO\nx\n#endif\n"},
        // An opening without its #endif yields nothing from there on.
        {"#ifdef VERTEX\na\n#endif\n#ifdef VERTEX\nb\n", "\na\n", "#ifdef VERTEX\nb\n"},
        // Two blocks concatenate; the text between them stays.
        {"#ifdef VERTEX\n1\n#endif\nmid\n#ifdef VERTEX\n2\n#endif\n", "\n1\n\n2\n", "mid\n"},
        // A pattern at the very end has no blank after it.
        {"x #ifdef VERTEX", "", "x #ifdef VERTEX"},
        // What follows "#endif" on its line stays in the rest, even the
        // next block's opening (the rest once took text twice there).
        {"#ifdef VERTEX\n1\n#endif#ifdef VERTEX\n2\n#endif;x", "\n1\n\n2\n", ";x"},
    };
    for (const Case& c : cases)
    {
        std::string rest = "stale";
        EXPECT_EQ(ExtractDefineBlocks("VERTEX", c.source, &rest), c.block) << c.source;
        EXPECT_EQ(rest, c.rest) << c.source;
        EXPECT_EQ(ExtractDefineBlocks("VERTEX", c.source, nullptr), c.block);
    }
}

TEST(ShaderSourceUtilities, ArrayUniformNames)
{
    bool ends = false;
    EXPECT_TRUE(IsArrayUniformName("a[0]", 4, 1, &ends));
    EXPECT_TRUE(ends);
    EXPECT_FALSE(IsArrayUniformName("[0]", 3, 1, &ends));
    EXPECT_FALSE(ends);
    EXPECT_TRUE(IsArrayUniformName("[0]", 3, 2, &ends));
    EXPECT_FALSE(ends);
    EXPECT_TRUE(IsArrayUniformName("name", 4, 5, nullptr));
    EXPECT_FALSE(IsArrayUniformName("name[1]", 7, 0, &ends));
}

TEST(ShaderSourceUtilities, UniformCacheLayoutStartsAsNaN)
{
    const UniformCacheShape shapes[] = {{1, 1, 0}, {1, 4, 3}, {4, 4, 0}, {3, 3, 2}};
    UniformCacheGLES cache;
    BuildUniformCacheLayout(cache, shapes, 4);
    ASSERT_EQ(cache.offsets.size(), 4u);
    EXPECT_EQ(cache.offsets[1], 1u);
    EXPECT_EQ(cache.offsets[2], 13u);
    EXPECT_EQ(cache.offsets[3], 29u);
    ASSERT_EQ(cache.words.size(), 47u);
    for (uint32_t w : cache.words)
        EXPECT_EQ(w, 0x7FC00000u);
}

TEST(ShaderSourceUtilities, ToUpperASCIITouchesOnlyLetters)
{
    const std::string text = "abz09_-{}\xC3\xA9Q";
    EXPECT_EQ(ToUpperASCII(text), "ABZ09_-{}\xC3\xA9Q");
}
