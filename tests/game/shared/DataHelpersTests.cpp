// The named tree, the bit set, the simulation's random facade and the
// checksums (CRC-32 against zlib's).

#include <zlib.h>

#include <random>
#include <sstream>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "game/shared/BitSet.h"
#include "game/shared/Crc.h"
#include "game/shared/NamedTreeNode.h"
#include "game/simulation/kernel/SimRandom.h"
#include "tests/game/shared/GameTestWorld.h"

namespace
{
using namespace zz::game;
using game_test::ClassNameOf;
using game_test::Raised;

// Adds nothing to the base fixture, but needs it: the failures checked below are managed
// exceptions, and reading their class names takes a started script runtime.
class DataHelpersTest : public game_test::GameTestWorld
{
};

TEST_F(DataHelpersTest, NamedTreeGroupsChildrenByName)
{
    using Node = NamedTreeNode<int>;
    Node::NodePtr root = Node::Create("root");
    Node::NodePtr a1 = root->AddChild("a", 1);
    Node::NodePtr a2 = root->AddChild("a", 2);
    root->AddChild("b", 3);
    // The map counts names, not nodes: three children were added, two of them under "a", so it
    // holds two entries.
    EXPECT_EQ(root->GetChildMap().size(), 2u);
    // Indexing by name gives the first child added to the group; the later a2 is reached through
    // GetChildren, which keeps insertion order.
    EXPECT_EQ((*root)["a"], a1);
    ASSERT_NE(root->GetChildren("a"), nullptr);
    EXPECT_EQ(*root->GetChildren("a"), (Node::Group{a1, a2}));
    std::string order;
    // Iteration goes by group, so "a" comes up once with size 2 rather than once per child.
    for (const auto& [name, group] : *root)
        order += name + std::to_string(group.size());
    EXPECT_EQ(order, "a2b1");
    // Depth counts the steps up to the root: c to a1 to root makes 2.
    Node::NodePtr grandchild = a1->AddChild("c", 4);
    EXPECT_EQ(grandchild->Depth(), 2);
    EXPECT_EQ(root->Depth(), 0);
    EXPECT_TRUE(root->IsRoot());
    EXPECT_TRUE(grandchild->IsLeaf());

    // Removal goes by node and not by name: the first call must leave a2 in the group, and a node
    // that is no longer, or never was, a child gives false instead of raising.
    EXPECT_TRUE(root->RemoveChild(a1));
    EXPECT_TRUE(root->RemoveChild(a2));
    EXPECT_FALSE(root->RemoveChild(a2));
    EXPECT_FALSE(root->RemoveChild(Node::Create("zz")));
    EXPECT_FALSE(root->IsLeaf()); // the emptied group stays
    EXPECT_EQ(ClassNameOf(Raised([&] { (void)(*root)["a"]; })), "System.IndexOutOfRangeException");
    ASSERT_NE(root->GetChildren("a"), nullptr);
    EXPECT_TRUE(root->GetChildren("a")->empty());
    // An unknown name fails differently from an emptied group: ArgumentException with the name as
    // its message, against IndexOutOfRangeException above. TryGetChild is the way to ask without
    // raising.
    script::Object* unknown = Raised([&] { (void)(*root)["nope"]; });
    EXPECT_EQ(ClassNameOf(unknown), "System.ArgumentException");
    EXPECT_EQ(game_test::MessageOf(unknown), "nope");
    Node::NodePtr found;
    EXPECT_FALSE(root->TryGetChild("nope", found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(ClassNameOf(Raised([&] { root->AddChild(nullptr); })), "System.NullReferenceException");
    EXPECT_EQ(a1->GetParent(), root.get()); // a removed node keeps its parent
    EXPECT_EQ(a1->ToString(), "1");
    EXPECT_EQ(NamedTreeNode<const char*>::Create("n")->ToString(), NamedTreeNode<const char*>::kNoValueText);
}

TEST_F(DataHelpersTest, BitSetTable)
{
    // 33 bits take two words, and the fill must leave the 31 spare bits of the second word clear:
    // it reads 1, not 0xFFFFFFFF. Otherwise whole-word counting would report 64 set bits.
    BitSet filled33(33, true);
    EXPECT_EQ(filled33.Words(), (std::vector<uint32_t>{0xFFFFFFFFu, 1u}));
    EXPECT_EQ(filled33.CountSet(), 33);
    EXPECT_EQ(filled33.FindFirstClear(), -1);
    // A length that exactly fills its word checks that the search stops there and does not report
    // 32.
    EXPECT_EQ(BitSet(32, true).FindFirstClear(), -1);
    BitSet five(5);
    EXPECT_EQ(five.FindFirstClear(), 0);
    for (int32_t i = 0; i < 5; ++i)
        five.Set(i, true);
    EXPECT_EQ(five.FindFirstClear(), -1); // bits 5-31 of the word are past the length
    BitSet hundred(100);
    for (int32_t i = 0; i < 40; ++i)
        hundred.Set(i, true);
    // Word 0 is full and word 1 has its low 8 bits set, so the first clear bit is 32 + 8 = 40.
    EXPECT_EQ(hundred.FindFirstClear(), 40);
    hundred.Toggle(40);
    hundred.Set(3, false);
    EXPECT_EQ(hundred.FindFirstClear(), 3);
    EXPECT_TRUE(hundred.Get(40));
    // Toggling bit 40 added one and clearing bit 3 took one away, so the count is 40 again.
    EXPECT_EQ(hundred.CountSet(), 40);
    BitSet copy = hundred.Clone();
    copy.SetAll(false);
    EXPECT_EQ(copy.CountSet(), 0);
    EXPECT_EQ(hundred.CountSet(), 40);

    // The nearest invalid index on each side: valid ones for this set run from 0 to 99.
    for (int32_t bad : {-1, 100})
    {
        EXPECT_EQ(ClassNameOf(Raised([&] { hundred.Set(bad, true); })), "System.ArgumentOutOfRangeException");
        EXPECT_EQ(ClassNameOf(Raised([&] { hundred.Toggle(bad); })), "System.ArgumentOutOfRangeException");
        // Get checks like Set (it used to read bit 31 of word 0 for -1).
        EXPECT_EQ(ClassNameOf(Raised([&] { hundred.Get(bad); })), "System.ArgumentOutOfRangeException");
    }
    EXPECT_EQ(hundred.CountSet(), 40); // nothing changed before the errors
    for (int32_t bad : {0, -5})
        EXPECT_EQ(ClassNameOf(Raised([&] { BitSet b(bad); })), "System.ArgumentOutOfRangeException");

    // 40 bits need at least 5 bytes, and their two words hold at most 8. Lengths 5 to 8 are
    // therefore accepted, while 4 is too short and 9 too long.
    std::vector<uint8_t> bytes = {0x01, 0x80, 0, 0, 0xFF, 0, 0, 0, 0};
    for (size_t n = 4; n <= 9; ++n)
    {
        bool fits = n >= 5 && n <= 8;
        script::Object* e = Raised([&] { BitSet b(40, std::span<const uint8_t>(bytes.data(), n)); });
        EXPECT_EQ(e == nullptr, fits) << n << " bytes";
        if (!fits)
        {
            EXPECT_EQ(ClassNameOf(e), "System.ArgumentException");
        }
    }
    // Bytes fill the words from the low end: 0x01 in byte 0 is bit 0, 0x80 in byte 1 is bit 15,
    // and 0xFF in byte 4 is bits 32 to 39. That makes 1 + 1 + 8 = 10 set bits.
    BitSet fromBytes(40, std::span<const uint8_t>(bytes.data(), 5));
    EXPECT_TRUE(fromBytes.Get(0));
    EXPECT_TRUE(fromBytes.Get(15));
    EXPECT_TRUE(fromBytes.Get(39));
    EXPECT_EQ(fromBytes.CountSet(), 10);
    // The byte array is sized by the bit length, not by whole words: 9 bits give 2 bytes, with bit
    // 8 as the low bit of the second.
    BitSet nine(9);
    nine.Set(8, true);
    EXPECT_EQ(nine.ToByteArray(), (std::vector<uint8_t>{0, 1}));
    // Both helpers truncate toward zero, so -33 splits into word -1 and bit -1. Flooring would
    // give -2 and 31.
    EXPECT_EQ(BitSet::WordIndex(-33), -1);
    EXPECT_EQ(BitSet::BitIndex(-33), -1);
}

TEST_F(DataHelpersTest, RandomFacadeSeedsCountsAndReplays)
{
    // The state is shared by the whole process, so it is reset first to make the numbers below
    // independent of earlier tests.
    SimRandomSource::Reset();
    EXPECT_EQ(SimRandomSource::Instance().state0, 0u);
    EXPECT_EQ(SimRandomSource::Instance().state1, 0xFFFFFFFFu);
    SimRandomSource::SetSeed(5);
    EXPECT_EQ(SimRandomSource::Instance().state0, 5u);
    // The second state word is the complement of the seed: ~5 is 0xFFFFFFFA, just as ~0 gave
    // 0xFFFFFFFF after the reset.
    EXPECT_EQ(SimRandomSource::Instance().state1, 0xFFFFFFFAu);
    EXPECT_EQ(SimRandomSource::GetSeed(), 5);
    EXPECT_EQ(SimRandomSource::GetDrawCount(), 0);
    // An empty range returns its lower bound yet still counts as a draw. The two failed picks
    // below count as well, which brings the total to 3.
    EXPECT_EQ(SimRandomSource::Range(9, 9), 9);
    EXPECT_EQ(SimRandomSource::GetDrawCount(), 1);
    std::vector<int32_t> none;
    std::vector<int32_t> zeros = {0, 0, 0};
    EXPECT_EQ(SimRandomSource::PickWeighted(none), -1);
    EXPECT_EQ(SimRandomSource::PickWeighted(zeros), -1);
    EXPECT_EQ(SimRandomSource::GetDrawCount(), 3);

    MemoryStream stream(32);
    GameBinaryWriter writer(stream);
    SimRandomSource::Save(writer);
    std::vector<int64_t> drawn;
    const int64_t wide = int64_t(1) << 40;
    bool pastThirtyTwoBits = false;
    for (int i = 0; i < 50; ++i)
    {
        int64_t v = SimRandomSource::Range(-wide, wide);
        EXPECT_GE(v, -wide);
        EXPECT_LT(v, wide);
        // Limits of 2^40 either way make a result cut to 32 bits visible: at least one of the 50
        // values must lie outside the int32 range.
        pastThirtyTwoBits |= v > INT32_MAX || v < INT32_MIN;
        drawn.push_back(v);
    }
    EXPECT_TRUE(pastThirtyTwoBits);
    std::vector<int32_t> weights = {1, 0, 5};
    int32_t picked = SimRandomSource::PickWeighted(weights);
    // Index 1 has weight 0, so only 0 or 2 can come out.
    EXPECT_NE(picked, 1);
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    SimRandomSource::Load(reader);
    // The draw count is saved along with the state: it returns to 3 although 51 draws followed the
    // save. The replay must then repeat those calls in the same order to get the same values.
    EXPECT_EQ(SimRandomSource::GetDrawCount(), 3);
    for (int64_t v : drawn)
        EXPECT_EQ(SimRandomSource::Range(-wide, wide), v);
    EXPECT_EQ(SimRandomSource::PickWeighted(weights), picked);
}

// The span only views the text and leaves out its terminator, so the string must outlive it, as
// the literals used here do.
std::span<const uint8_t> Bytes(const char* text)
{
    return {reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

TEST_F(DataHelpersTest, ChecksumsMatchTheirCheckValuesAndZlib)
{
    EXPECT_EQ(Crc32::Compute(Bytes("123456789")), 3421780262u);
    // Empty input shows how the two differ: the CRC-32 comes out as 0, the CRC-16 as 0xFFFF.
    EXPECT_EQ(Crc32::Compute(std::span<const uint8_t>()), 0u);
    EXPECT_EQ(Crc16::Compute(std::span<const uint8_t>()), 0xFFFF);
    EXPECT_EQ(Crc16::Compute(Bytes("123456789")), 0xDE76);
    EXPECT_EQ(Crc32::Compute(std::u16string_view(u"123456789")), 3421780262u);
    // Wide text is hashed as one byte per ASCII character, and a character outside ASCII counts as
    // "?". Strings that differ only in such characters therefore share a checksum.
    EXPECT_EQ(Crc32::Compute(std::u16string_view(u"\u00e9")), Crc32::Compute(Bytes("?")));

    std::mt19937 random(7);
    std::vector<uint8_t> data(4097 + 4096 + 13);
    for (uint8_t& b : data)
        b = static_cast<uint8_t>(random());
    uint32_t whole = Crc32::Compute(data);
    EXPECT_EQ(whole, static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
    // Neither 4097 nor 8206 is a multiple of 4096, so a reader working in blocks of that size has
    // to hash a short last one.
    for (size_t n : {size_t(4097), data.size()})
    {
        std::istringstream stream(std::string(data.begin(), data.begin() + static_cast<ptrdiff_t>(n)));
        EXPECT_EQ(Crc32::Compute(stream), Crc32::Compute(std::span<const uint8_t>(data.data(), n))) << n;
        std::istringstream stream16(std::string(data.begin(), data.begin() + static_cast<ptrdiff_t>(n)));
        EXPECT_EQ(Crc16::Compute(stream16), Crc16::Compute(std::span<const uint8_t>(data.data(), n))) << n;
    }
    std::vector<uint8_t> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(Crc32::Compute(ten, 2, 3), Crc32::Compute(std::span<const uint8_t>(ten.data() + 2, 3)));
    EXPECT_EQ(Crc16::Compute(ten, 2, 3), Crc16::Compute(std::span<const uint8_t>(ten.data() + 2, 3)));
    // Offset 8 with count 3 would end at 11, past the 10 bytes; a negative offset is refused with
    // the same exception.
    EXPECT_EQ(ClassNameOf(Raised([&] { Crc32::Compute(ten, 8, 3); })), "System.IndexOutOfRangeException");
    EXPECT_EQ(ClassNameOf(Raised([&] { Crc16::Compute(ten, -1, 2); })), "System.IndexOutOfRangeException");

    // Blocks hashed one after another equal one pass; finalise twice reads the same.
    Crc32 crc;
    crc.HashCore(data, 0, 100);
    EXPECT_EQ(crc.HashFinal(data, 100, static_cast<int32_t>(data.size()) - 100), whole);
    EXPECT_EQ(crc.Final(), whole);
    EXPECT_EQ(crc.FinalBytes(), (std::array<uint8_t, 4>{uint8_t(whole), uint8_t(whole >> 8), uint8_t(whole >> 16),
                                                        uint8_t(whole >> 24)}));
    Crc16 check;
    check.HashCore(Bytes("123456789"));
    // The low byte comes first, as in the CRC-32 above: 0xDE76 is stored as 0x76, 0xDE.
    EXPECT_EQ(check.FinalBytes(), (std::array<uint8_t, 2>{0x76, 0xDE}));

    // Tables are counted per process, so only the difference is checked. It is 1 only if nothing
    // earlier has used this polynomial.
    int32_t built = Crc32::TablesBuilt();
    Crc32 first(0x82F63B78u), second(0x82F63B78u); // one new polynomial, one table
    EXPECT_EQ(Crc32::TablesBuilt(), built + 1);
    int32_t built16 = Crc16::TablesBuilt();
    // The CRC-16 checks above already built the default table, so two more instances add none.
    Crc16 one, two;
    EXPECT_EQ(Crc16::TablesBuilt(), built16);
}
} // namespace
