/*
 * Checks how property names become integer ids and how ids turn back into text. A name resolves
 * either to a fixed built-in id, tagged in its top bits, or to the next number of one process-wide
 * counter. Since that counter and its registry are shared by the whole test program, the tests
 * compare ids with neighbouring ones rather than with fixed numbers. Names used here must
 * therefore stay unique, because an earlier use would already have taken their number.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <zlib.h>

#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
// Interned by static initialisation, before the registry exists.
FastPropertyName s_EarlyFirst("_QueuedEarlyFirst");
// Objects in one source file are initialised in declaration order, so this name queues second and
// must get the first one's id plus one.
FastPropertyName s_EarlySecond("_QueuedEarlySecond");

int Id(const char* name)
{
    return PropertyNameToID(name);
}
} // namespace

TEST(FastPropertyName, NamesQueuedBeforeStartUpAreNumberedInQueueOrder)
{
    ASSERT_GE(s_EarlyFirst.index, 0);
    EXPECT_EQ(s_EarlySecond.index, s_EarlyFirst.index + 1);
    EXPECT_STREQ(s_EarlyFirst.GetName(), "_QueuedEarlyFirst");
    EXPECT_EQ(Id("_QueuedEarlySecond"), s_EarlySecond.index);
}

TEST(FastPropertyName, BuiltinNamesCarryTheirTableAndSlot)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        const char* text;
    };
    // The top two bits pick the table and the rest is the slot: 0x4000006D is table 1, slot 0x6D.
    // Several spellings can share a slot, so the text that comes back is the slot's own name, not
    // the one passed in.
    const Case cases[] = {
        {"zazav_LightColor0", 0x40000000u, "zazav_LightColor0"},
        {"zazav_LightColor", 0x40000000u, "zazav_LightColor0"},
        {"glstate_light0_diffuse", 0x40000000u, "zazav_LightColor0"},
        {"zazav_StereoEyeIndex", 0x4000006Du, "zazav_StereoEyeIndex"},
        {"_World2Shadow2", 0x80000008u, "zazav_WorldToShadow2"},
        {"bump", 0xC0000007u, "bump"},
        {"zazav_ProbeVolumeSH", 0xC0000015u, "zazav_ProbeVolumeSH"},
    };
    for (const Case& c : cases)
    {
        FastPropertyName n(c.name);
        EXPECT_EQ(static_cast<uint32_t>(n.index), c.id) << c.name;
        EXPECT_STREQ(n.GetName(), c.text) << c.name;
        EXPECT_TRUE(n.IsBuiltin());
    }
}

TEST(FastPropertyName, OtherNamesGetDynamicIdsOnce)
{
    const int objectToWorld = Id("zazav_ObjectToWorld");
    EXPECT_GE(objectToWorld, 0);
    EXPECT_EQ(static_cast<uint32_t>(objectToWorld) & kFastPropertyNameTagMask, 0u);
    const int a = Id("_DynamicNameA");
    const int b = Id("_DynamicNameB");
    // Holds only while both names are new to the process and nothing is interned between the two
    // calls.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(Id("_DynamicNameA"), a);
    EXPECT_STREQ(FastPropertyName(("_DynamicNameB")).GetName(), "_DynamicNameB");

    // A built-in id held before does not make a new text built-in.
    FastPropertyName n("bump");
    n.Init("_DynamicNameC");
    EXPECT_EQ(n.index, b + 1);
}

TEST(FastPropertyName, NoNameAndUnknownIds)
{
    FastPropertyName fresh;
    EXPECT_EQ(fresh.index, -1);
    EXPECT_STREQ(fresh.GetName(), "<noninit>");
    EXPECT_EQ(Id("<noninit>"), -1);
    // The first three lie one or more past the highest slot used above in their table; the last
    // has no tag but is a dynamic number far beyond those given out.
    for (uint32_t id : {0x4000006Eu, 0x80000013u, 0xC0000016u, 0x3FFFFFF0u})
    {
        FastPropertyName n;
        n.index = static_cast<int>(id);
        EXPECT_STREQ(n.GetName(), "<noninit>") << std::hex << id;
    }
}

TEST(FastPropertyName, HashIsMaskedZlibCrc)
{
    EXPECT_EQ(ComputePropertyNameHash("abc"), 0x52441C2u);
    const char* text = "_SomeColorProperty";
    // 18 is the length of the text without its terminator. The mask clears the top four bits, as
    // with "abc", whose CRC 0x352441C2 becomes 0x052441C2.
    const uint32_t peer = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text), 18)) & 0x0FFFFFFFu;
    EXPECT_EQ(ComputePropertyNameHash(text), peer);

    const int id = Id(text);
    EXPECT_EQ(FastPropertyName::FindIdByNameHash(peer), id);
    EXPECT_EQ(FastPropertyName::FindIdByNameHash(ComputePropertyNameHash("_NeverInterned_1")), -1);
}

TEST(FastPropertyName, TwoThreadsInterningOneNewTextGetOneId)
{
    for (int round = 0; round < 50; ++round)
    {
        const std::string text = "_Raced" + std::to_string(round);
        // Interning a fresh name just before the race reads the counter, so the raced name must
        // get exactly the next number.
        const int before = Id(("_RaceProbeBefore" + std::to_string(round)).c_str());
        std::atomic<int> go{0};
        int ids[4] = {};
        std::thread threads[4];
        for (int t = 0; t < 4; ++t)
            threads[t] = std::thread(
                [&, t]
                {
                    // Spinning holds the threads back until all four exist, which makes their
                    // calls overlap.
                    while (go.load() == 0)
                    {
                    }
                    ids[t] = Id(text.c_str());
                });
        go = 1;
        for (std::thread& t : threads)
            t.join();
        for (int t = 1; t < 4; ++t)
            EXPECT_EQ(ids[t], ids[0]);
        // The counter advanced once.
        EXPECT_EQ(ids[0], before + 1);
    }
}
