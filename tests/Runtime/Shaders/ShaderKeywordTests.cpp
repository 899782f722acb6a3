/*
 * Checks the registries that turn shader keyword and tag names into small integers, and the
 * keyword mask that is read from and written to text through them. The registries are shared by
 * the whole process: a name registered by one test keeps its index in the next, and parsing a mask
 * registers names it has not met. The tests therefore rely on fixed indices only for builtin
 * names. The limit test uses up the remaining keyword slots, so tests needing new keywords must
 * run before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/StaticObject.h"
#include "tests/support/LogCapture.h"

TEST(ShaderKeywords, BuiltinsHoldFixedIndices)
{
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("SPOT"), 0);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("FOG_LINEAR"), 15);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("STEREO_INSTANCING_ON"), 27);
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(1), "DIRECTIONAL");
    // An index with no keyword gives an empty string, not null. This needs fewer than 251
    // registered names at this point.
    EXPECT_STREQ(ShaderKeywordRegistry::GetName(250), "");
}

TEST(ShaderKeywords, MaskTextConversions)
{
    ShaderKeywordMask mask;
    ShaderKeywordMask::SetFromString("  SPOT  DIRECTIONAL ", mask);
    EXPECT_EQ(mask.Count(), 2);
    // SPOT is index 0 and DIRECTIONAL index 1, so the word is 1 + 2 = 3. The text below comes back
    // in name order, not by ascending index.
    EXPECT_EQ(mask.words[0], 3u);
    std::string text;
    ShaderKeywordMask::ToString(mask, text);
    EXPECT_EQ(text, "DIRECTIONAL SPOT");

    ShaderKeywordMask::SetFromString("FOG_EXP\tX", mask); // a tab belongs to the name
    EXPECT_EQ(mask.Count(), 1);
    EXPECT_FALSE(mask.IsEnabled(16));

    ShaderKeywordMask empty;
    // The string still holds the previous result, so an empty mask has to clear it.
    ShaderKeywordMask::ToString(empty, text);
    EXPECT_EQ(text, "");

    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += "FOG_EXP2 ";
    // 300 copies of 9 characters make 2700, and all set the same bit.
    ShaderKeywordMask::SetFromString(longText.c_str(), mask); // past the stack buffer
    EXPECT_EQ(mask.Count(), 1);
    EXPECT_TRUE(mask.IsEnabled(17));
}

TEST(ShaderTags, BuiltinIdsIgnoreCase)
{
    EXPECT_EQ(ShaderTagRegistry::GetOrCreate("LightMode"), 0);
    EXPECT_EQ(ShaderTagRegistry::GetOrCreate("TRUE"), kShaderTagTrue);
    EXPECT_EQ(ShaderTagRegistry::GetOrCreate("PassFlags"), 12);
    const ShaderTag fresh = ShaderTagRegistry::GetOrCreate("DisableBatching");
    EXPECT_GE(fresh, kBuiltinShaderTagCount);
    EXPECT_EQ(ShaderTagRegistry::GetOrCreate("disablebatching"), fresh);
    // Lookups ignore case, but the name keeps the spelling that registered it.
    EXPECT_EQ(ShaderTagRegistry::GetName(fresh), "DisableBatching");
    EXPECT_EQ(ShaderTagRegistry::GetName(100000), "<unknown tag>");
}

// Last in this file: fills the registry for the rest of the run.
TEST(ShaderKeywords, ZZ_LimitIsKeptUnderRacingThreads)
{
    ClearLogMessageOnceSet();
    LogCapture log;
    const int first = ShaderKeywordRegistry::GetOrCreate("_KW_NEW_0");
    EXPECT_EQ(first, ShaderKeywordRegistry::GetCount() - 1);

    // Threads race to register more names than there is room for.
    std::atomic<int> go{0};
    std::vector<std::thread> threads;
    // Sized before the threads start; each thread then appends only to its own element, so no lock
    // is needed.
    std::vector<std::vector<int>> results(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                while (go.load() == 0)
                {
                }
                // Four threads ask for 400 names in total, more than the 256 slots. Refused names
                // get 255, so no result may exceed it.
                for (int i = 0; i < 100; ++i)
                    results[t].push_back(ShaderKeywordRegistry::GetOrCreate(
                        ("_KW_T" + std::to_string(t) + "_" + std::to_string(i)).c_str()));
            });
    go = 1;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(ShaderKeywordRegistry::GetCount(), kMaxShaderKeywords);
    for (const auto& r : results)
        for (int index : r)
            EXPECT_LE(index, 255);

    // The 257th name: 255, logged with the 256 names sorted.
    log.Clear();
    ClearLogMessageOnceSet();
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("_KW_TOO_MANY"), 255);
    EXPECT_EQ(ShaderKeywordRegistry::GetOrCreate("_KW_TOO_MANY"), 255);
    const std::string head = "Maximum number (256) of shader keywords exceeded, keyword _KW_TOO_MANY will be ignored.\n"
                             "You will have to delete some shaders or make them use less keywords.\n"
                             "Keywords used in project now:";
    size_t reports = 0;
    std::string message;
    for (const LogCapture::Entry& e : log.Entries())
        if (e.message.find("_KW_TOO_MANY") != std::string::npos)
        {
            ++reports;
            message = e.message;
        }
    ASSERT_EQ(reports, 1u);
    ASSERT_EQ(message.compare(0, head.size(), head), 0) << message;
    std::vector<std::string> listed;
    size_t pos = head.size();
    // Each listed name follows one space. The last one has no space after it and ends the walk.
    while (pos < message.size() && message[pos] == ' ')
    {
        const size_t next = message.find(' ', pos + 1);
        listed.push_back(message.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1));
        pos = next == std::string::npos ? message.size() : next;
    }
    EXPECT_EQ(listed.size(), 256u);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
}
