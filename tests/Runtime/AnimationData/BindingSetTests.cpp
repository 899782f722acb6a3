// Value name ids against Python's zlib; the clip binding set block.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tools/datawriter/CountingAllocator.h"
#include "Runtime/AnimationData/ClipBindingSet.h"
#include "Runtime/AnimationData/ValueNames.h"

using namespace zuzuvoz;

TEST(ValueNames, IdsAreZlibCrc32OfTheNames)
{
    EXPECT_EQ(GetValueNameId(kGravityWeightValueName), 0x7D7FBE84u);
    EXPECT_STREQ(ValueNameTable()[kGravityWeightValueName].name, "GravityWeight");
    EXPECT_EQ(GetValueNameId(0), 0xBE047A60u);
    EXPECT_STREQ(ValueNameTable()[102].name, "DynamicCurve");

    std::string script = "import zlib\nfor n in [";
    for (int i = 0; i < kValueNameCount; ++i)
        script += std::string("'") + ValueNameTable()[i].name + "',";
    // The script is passed to the shell in double quotes and the names in single quotes, so a
    // value name containing either kind of quote would break the command.
    script += "]: print('%08x' % zlib.crc32(n.encode()))";
    FILE* pipe = popen((std::string(ZZ_SYSTEM_PYTHON3) + " -c \"" + script + "\"").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[32];
    int i = 0;
    std::set<uint32_t> distinct;
    // Stops at the end of the output or once every name is matched, so the index cannot run past
    // the table. Output that ends early leaves the loop silently, which is why the count is
    // checked below.
    while (std::fgets(line, sizeof line, pipe) != nullptr && i < kValueNameCount)
    {
        EXPECT_EQ(uint32_t(std::strtoul(line, nullptr, 16)), GetValueNameId(i)) << ValueNameTable()[i].name;
        distinct.insert(GetValueNameId(i));
        ++i;
    }
    // A non-zero status means that Python failed to start or the script raised an error.
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(i, kValueNameCount);
    EXPECT_EQ(distinct.size(), size_t(kValueNameCount)); // "X", "XI", "XO" among them
}

TEST(ClipBindingSet, CreateAndDestroy)
{
    CountingAllocator heap;
    ClipBindingSet* empty = CreateClipBindingSet(0, 0, 0, heap);
    EXPECT_EQ(empty->clips, nullptr);
    EXPECT_EQ(empty->masks, nullptr);
    EXPECT_EQ(empty->valueMap, nullptr);
    // Both indices start at -1 because 0 would be a valid position.
    EXPECT_EQ(empty->gravityWeightIndex, -1);
    EXPECT_EQ(empty->secondIndex, -1);
    DestroyClipBindingSet(empty, heap);
    DestroyClipBindingSet(nullptr, heap);

    ClipBindingSet* set = CreateClipBindingSet(2, 3, 5, heap);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(set->valueMap[i], -1) << i;
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(set->masks[i], nullptr);
    EXPECT_EQ(set->clips[1].clip, nullptr);
    // What the binding fills in is owned and freed with the set.
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 2, heap);
    set->values = values;
    set->masks[1] = CreateValueArrayMask(values, heap);
    // The set frees these buffers through the allocator given to the destroy call, so they have to
    // come from that same heap.
    set->clips[0].arrays[6] = heap.Allocate(32, 8);
    set->clips[1].arrays[0] = heap.Allocate(8, 4);
    DestroyClipBindingSet(set, heap);
    // Covers the empty set above as well, since both were allocated from this heap.
    EXPECT_TRUE(heap.live.empty());
}
