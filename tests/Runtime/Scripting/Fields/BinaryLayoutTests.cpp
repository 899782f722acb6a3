// Byte layouts of the stream backends and shapes of the type tree, field
// kind by field kind; references, lists and the engine value classes.

#include <cstring>

#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using namespace sf_test;
using Layout = ScriptFieldWorld;

// One byte becomes two hex digits, a space and the terminator, which fills buf's four chars
// exactly. Comparing such strings instead of byte vectors lets a failed check show both layouts in
// hex.
std::string Hex(const Bytes& b)
{
    std::string out;
    char buf[4];
    for (uint8_t c : b)
    {
        std::snprintf(buf, sizeof buf, "%02x ", c);
        out += buf;
    }
    return out;
}

// The length is clamped to the buffer, so output that is too short gives a shorter vector and a
// failed comparison instead of iterators past the end.
std::vector<uint8_t> Prefix(const Bytes& b, size_t n)
{
    return std::vector<uint8_t>(b.begin(), b.begin() + std::min(n, b.size()));
}


// Only direct children are listed, in sibling order, each as "name:type". A comparison with the
// result therefore pins the order and number of children as well as their types; deeper levels
// need a call of their own.
std::vector<std::string> ChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator c = node.FirstChild(); !c.IsNull(); c = c.NextSibling())
        names.push_back(std::string(c.Name()) + ":" + c.TypeName());
    return names;
}

// The array is allocated at its final length and filled in list order. T may be a script object
// pointer, where nullptr is a valid element, as the reference test uses it.
template <class T> script::ArrayOf<T> ArrayOfValues(std::initializer_list<T> values)
{
    auto a = script::ArrayOf<T>::New(int32_t(values.size()));
    int32_t i = 0;
    for (T v : values)
        a[i++] = v;
    return a;
}

// Each of the six small fields takes four bytes, its value first and zero padding after it. The
// padding is not sign extension: -2 as a signed byte is FE 00 00 00, and -3 as a short is FD FF 00
// 00. With the int that makes 6 * 4 + 4 = 28 bytes.
TEST_F(Layout, SmallValuesAreAlignedAndStringsCarryCounts)
{
    AllKinds* a = NewAs<AllKinds>("AllKinds");
    a->flag = true;
    a->letter = u'A';
    a->sbyteValue = -2;
    a->byteValue = 7;
    a->shortValue = -3;
    a->ushortValue = 0x1234;
    a->intValue = 0x01020304;
    Bytes bytes = Write(reinterpret_cast<ScriptingObjectPtr>(a));
    std::vector<uint8_t> expected = {1, 0, 0, 0, 0x41, 0, 0, 0, 0xFE, 0, 0, 0, 7, 0, 0, 0,
                                     0xFD, 0xFF, 0, 0, 0x34, 0x12, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(Prefix(bytes, expected.size()), expected);
    // uint, long, ulong, float, double, then the null string as count 0.
    size_t text = 28 + 4 + 8 + 8 + 4 + 8;
    // The offset comes to 60. The double starts at 28 + 4 + 8 + 8 + 4 = 52, which is no multiple
    // of eight, so eight-byte values follow directly without padding of their own. The assertion
    // must stop the test here, as the next line forms iterators up to text + 4.
    ASSERT_GE(bytes.size(), text + 4);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + text, bytes.begin() + text + 4), (std::vector<uint8_t>{0, 0, 0, 0}));

    AllKinds* back = NewAs<AllKinds>("AllKinds");
    EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(back), bytes), 0);
    EXPECT_EQ(Text(back->text), ""); // a null string reads back empty, not null
    EXPECT_EQ(back->intValue, 0x01020304);
    EXPECT_EQ(back->letter, u'A');
}

// The flag is the first field of AllKinds, so its stored byte sits at offset 0 and can be patched
// in place. 7 and 0x80 must both arrive in memory as exactly 1, while 0 stays 0.
TEST_F(Layout, AStoredFlagByteOtherThanZeroOrOneReadsAsTrue)
{
    AllKinds* a = NewAs<AllKinds>("AllKinds");
    Bytes bytes = Write(reinterpret_cast<ScriptingObjectPtr>(a));
    ASSERT_FALSE(bytes.empty());
    for (const uint8_t stored : {uint8_t(7), uint8_t(0x80), uint8_t(0)})
    {
        bytes[0] = stored;
        AllKinds* back = NewAs<AllKinds>("AllKinds");
        EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(back), bytes), 0);
        // A bool holding any other byte than 0 or 1 is undefined to read.
        uint8_t held = 0xFF;
        // The byte is copied out instead of being read as a bool. Starting held at 0xFF, which
        // matches neither expected value, keeps a copy that did not happen from passing.
        std::memcpy(&held, &back->flag, 1);
        EXPECT_EQ(held, stored != 0 ? 1 : 0) << int(stored);
    }
}

// The words are n = 5 and a string length of 3. The three characters are 'a', zero and 'b', and
// the fourth byte pads them to a multiple of four. The label must end up as "a" although the
// stored length covers the 'b'.
TEST_F(Layout, StoredStringIsCutAtItsFirstZeroByte)
{
    Holder* h = NewAs<Holder>("Holder");
    Bytes bytes = Words({5, 3});
    for (uint8_t c : {uint8_t('a'), uint8_t(0), uint8_t('b'), uint8_t(0)})
        bytes.push_back(c);
    EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(h), bytes), 0);
    EXPECT_EQ(h->n, 5);
    EXPECT_EQ(Text(h->label), "a");
}

// Elements are packed one byte each and only the whole run is padded: a count of 3, then 01 00 01,
// one zero byte, and the next field at offset 8. The type tree has to describe the same thing,
// with UInt8 data and the align flag on both the Array node and the vector node around it.
TEST_F(Layout, BoolArrayIsCountBytesAndPadding)
{
    FlagsHolder* f = NewAs<FlagsHolder>("FlagsHolder");
    f->flags = ArrayOfValues<bool>({true, false, true});
    f->after = 9;
    Bytes bytes = Write(reinterpret_cast<ScriptingObjectPtr>(f));
    std::vector<uint8_t> expected = {3, 0, 0, 0, 1, 0, 1, 0, 9, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected);

    TypeTree tree;
    BuildTree(reinterpret_cast<ScriptingObjectPtr>(f), tree);
    TypeTreeIterator node = ChildNamed(tree.Root(), "flags");
    ASSERT_FALSE(node.IsNull());
    EXPECT_STREQ(node.TypeName(), "vector");
    EXPECT_EQ(node.Node().metaFlags & 0x100u, 0x100u);
    TypeTreeIterator array = ChildNamed(node, "Array");
    ASSERT_FALSE(array.IsNull());
    EXPECT_TRUE(array.Node().metaFlags & kAlignBytesFlag); // align inside the field node
    EXPECT_EQ(ChildNames(array), (std::vector<std::string>{"size:int", "data:UInt8"}));
    EXPECT_TRUE(node.Node().metaFlags & kAlignBytesFlag);

    // Stored flag bytes other than 0 or 1 read back as true.
    FlagsHolder* back = NewAs<FlagsHolder>("FlagsHolder");
    // The middle word 0x00800007 is stored low byte first as 07 00 80 00, so the three flags are
    // 7, 0 and 0x80 and the last byte is padding. The 9 after it shows that the reader skipped
    // that padding.
    EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(back), Words({3, 0x00800007, 9})), 0);
    ASSERT_EQ(back->flags.Length(), 3);
    uint8_t held[3] = {};
    std::memcpy(held, &back->flags[0], 3);
    EXPECT_EQ(std::vector<uint8_t>(held, held + 3), (std::vector<uint8_t>{1, 0, 1}));
    EXPECT_EQ(back->after, 9);
}

// Both the array and the list are null, and each writes a count of zero, which makes the eight
// zero bytes. Writing leaves the array field null; only the read puts empty objects into the two
// fields, so null does not survive a round trip.
TEST_F(Layout, NullArrayWritesZeroAndReadsBackEmpty)
{
    IntsHolder* h = NewAs<IntsHolder>("IntsHolder");
    Bytes bytes = Write(reinterpret_cast<ScriptingObjectPtr>(h));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::vector<uint8_t>(8, 0));
    EXPECT_EQ(h->ints.Get(), nullptr); // writing does not store the empty array
    Read(reinterpret_cast<ScriptingObjectPtr>(h), bytes);
    ASSERT_NE(h->ints.Get(), nullptr);
    EXPECT_EQ(h->ints.Length(), 0);
    ASSERT_NE(h->list, nullptr);
    EXPECT_EQ(h->list->get_Count(), 0);
}

// Five additions grow the backing array to eight slots, and the two removals leave a count of
// three. The stream must follow the count, not the capacity. Its leading 0 is the null ints array
// that comes before the list.
TEST_F(Layout, ListWritesItsCountAndReusesItsBackingArray)
{
    IntsHolder* h = NewAs<IntsHolder>("IntsHolder");
    h->list = script::List<int32_t>::New();
    for (int32_t v : {10, 20, 30, 40, 50})
        h->list->Add(v);
    h->list->RemoveAt(4);
    h->list->RemoveAt(3);
    ASSERT_EQ(h->list->_items.Length(), 8);
    Bytes bytes = Write(reinterpret_cast<ScriptingObjectPtr>(h));
    EXPECT_EQ(Hex(bytes), Hex(Words({0, 3, 10, 20, 30})));

    // Reading three elements into a list of three keeps the same backing array, spare slots
    // included. Reading five replaces it with an array of exactly five, even though the old one
    // had eight slots. Code that holds on to _items must not expect it to survive a read that
    // changes the count.
    script::Array* backing = h->list->_items.Get();
    Read(reinterpret_cast<ScriptingObjectPtr>(h), Words({0, 3, 1, 2, 3}));
    EXPECT_EQ(h->list->_items.Get(), backing);
    EXPECT_EQ(h->list->get_Count(), 3);
    EXPECT_EQ(h->list->get_Item(2), 3);
    Read(reinterpret_cast<ScriptingObjectPtr>(h), Words({0, 5, 1, 2, 3, 4, 5}));
    EXPECT_NE(h->list->_items.Get(), backing);
    EXPECT_EQ(h->list->_items.Length(), 5);
    EXPECT_EQ(h->list->get_Count(), 5);
    EXPECT_EQ(h->list->get_Item(4), 5);
}

// A reference takes three words: the instance id, then two that are zero here. The expected words
// are thus one reference, the count 3 and three references. The null element and the detached
// object both write as all zeros, so the detached one reads back as null.
TEST_F(Layout, ReferencesWriteInstanceIdsAndReadOnlyObjectsOfTheirClass)
{
    ::MonoBehaviour* native = NewTestObject<::MonoBehaviour>();
    ::MonoBehaviour* unrelatedNative = NewTestObject<::MonoBehaviour>();
    ScriptingObjectPtr target = ScriptingObjectNewForNative(TestClass("Target"), native);
    ScriptingObjectNewForNative(TestClass("Other"), unrelatedNative);
    ScriptingObjectPtr detached = New("Target"); // no engine object behind it
    RefHolder* h = NewAs<RefHolder>("RefHolder");
    h->target = reinterpret_cast<Target*>(target);
    h->targets = ArrayOfValues<Target*>({reinterpret_cast<Target*>(target), nullptr, reinterpret_cast<Target*>(detached)});
    uint32_t id = uint32_t(native->GetInstanceID());
    Bytes bytes = Write(reinterpret_cast<ScriptingObjectPtr>(h));
    EXPECT_EQ(Hex(bytes), Hex(Words({id, 0, 0, 3, id, 0, 0, 0, 0, 0, 0, 0, 0})));

    RefHolder* back = NewAs<RefHolder>("RefHolder");
    Read(reinterpret_cast<ScriptingObjectPtr>(back), bytes);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(back->target), target);
    ASSERT_EQ(back->targets.Length(), 3);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(back->targets[0]), target);
    EXPECT_EQ(back->targets[2], nullptr);

    uint32_t other = uint32_t(unrelatedNative->GetInstanceID());
    // This id belongs to a live object, but its script object is of class Other, so neither a
    // field nor an element typed Target may receive it. Both come back null, and the array now has
    // one element.
    Read(reinterpret_cast<ScriptingObjectPtr>(back), Words({other, 0, 0, 1, other, 0, 0}));
    EXPECT_EQ(back->target, nullptr);
    EXPECT_EQ(back->targets[0], nullptr);

    // Remap: each id goes to the functor under the field's flags; written
    // back only when asked.
    struct ToUnrelated : GenerateIDFunctor
    {
        // Whatever id comes in, the functor answers with the same one and records the call. That
        // lets the test count the references visited and see whether the answer is written back.
        int32_t to = 0;
        std::vector<int32_t> seen;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            seen.push_back(id);
            return to;
        }
    } functor;
    functor.to = int32_t(id);
    // Both references are null before the remap, yet both still go to the functor. Null is
    // therefore no reason to skip a reference, and the returned id turns the empty field into the
    // target object.
    back->target = nullptr;
    Remap(reinterpret_cast<ScriptingObjectPtr>(back), functor, true);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(back->target), target);
    EXPECT_EQ(functor.seen.size(), 2u); // the field and the one element
}

// Engine object references carry a "$" before the class name and have a 32-bit file id and a
// 64-bit path id as children, the same twelve bytes the reference test sees as three words.
TEST_F(Layout, ListOfEngineObjectsIsTypedAsScriptReference)
{
    TypeTree tree;
    BuildTree(New("AllKinds"), tree);
    TypeTreeIterator materials = ChildNamed(tree.Root(), "materials");
    ASSERT_FALSE(materials.IsNull());
    TypeTreeIterator data = ChildNamed(ChildNamed(materials, "Array"), "data");
    ASSERT_FALSE(data.IsNull());
    EXPECT_STREQ(data.TypeName(), "PPtr<$Material>");
    EXPECT_EQ(ChildNames(data), (std::vector<std::string>{"m_FileID:int", "m_PathID:SInt64"}));
    EXPECT_STREQ(ChildNamed(tree.Root(), "target").TypeName(), "PPtr<$Target>");

    TypeTreeIterator bounds = ChildNamed(tree.Root(), "bounds");
    EXPECT_STREQ(bounds.TypeName(), "AABB");
    EXPECT_EQ(ChildNames(bounds), (std::vector<std::string>{"m_Center:Vector3f", "m_Extent:Vector3f"}));
    EXPECT_EQ(ChildNames(ChildNamed(bounds, "m_Center")), (std::vector<std::string>{"x:float", "y:float", "z:float"}));
    TypeTreeIterator matrix = ChildNamed(tree.Root(), "matrix");
    // The digits in a matrix name are row, then column, and the floats run down one column before
    // starting the next. Index 1 is therefore row 1, column 0, and index 4 is row 0, column 1.
    std::vector<std::string> names = ChildNames(matrix);
    ASSERT_EQ(names.size(), 16u);
    EXPECT_EQ(names[4], "e01:float"); // the fifth float
    EXPECT_EQ(names[1], "e10:float"); // the second
    EXPECT_EQ(ChildNamed(tree.Root(), "rect").Node().version, 2);
    EXPECT_EQ(ChildNamed(tree.Root(), "mask").Node().version, 2);
    EXPECT_STREQ(ChildNamed(tree.Root(), "holders").TypeName(), "Holder");
    EXPECT_STREQ(ChildNamed(tree.Root(), "outer").TypeName(), "Outer");
}

// The final 3 is the field after the curve, so a null curve still fills the four words before it
// and the following field keeps its place. The write leaves the field null, while the read creates
// a script object with a native curve behind it.
TEST_F(Layout, NullCurveWritesTheDefaultAndReadsBackAnObject)
{
    CurveHolder* h = NewAs<CurveHolder>("CurveHolder");
    h->after = 3;
    Bytes bytes = Write(reinterpret_cast<ScriptingObjectPtr>(h));
    EXPECT_EQ(h->curve, nullptr);
    Bytes expected = Words({0, 2, 2, 4, 3});
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::vector<uint8_t>(expected.begin(), expected.end()));
    EXPECT_EQ(Read(reinterpret_cast<ScriptingObjectPtr>(h), bytes), 0);
    ASSERT_NE(h->curve, nullptr);
    EXPECT_NE(h->curve->m_Ptr, nullptr);
}

// A colour counts as four separate bytes, not as one 32-bit number. If the swapped read reversed
// it as a word, r would come back as 0x40 and a as 0x10.
TEST_F(Layout, SwappedReadKeepsPackedColourBytes)
{
    MaskHolder* m = NewAs<MaskHolder>("MaskHolder");
    m->color = ZazavEngine::Color32{0x10, 0x20, 0x30, 0x40};
    Bytes bytes = Write(reinterpret_cast<ScriptingObjectPtr>(m));
    MaskHolder* back = NewAs<MaskHolder>("MaskHolder");
    Read(reinterpret_cast<ScriptingObjectPtr>(back), bytes, true);
    EXPECT_EQ(back->color.r, 0x10);
    EXPECT_EQ(back->color.g, 0x20);
    EXPECT_EQ(back->color.b, 0x30);
    EXPECT_EQ(back->color.a, 0x40);
}

// The stream holds twelve bytes and the count uses four, which leaves the eight named in the
// message. A count above the bytes left is refused before any array is made from it, and the field
// ends up with an empty array instead of null.
TEST_F(Layout, CraftedCountsAreRefusedBeforeAllocating)
{
    LogCapture log;
    IntsHolder* h = NewAs<IntsHolder>("IntsHolder");
    Read(reinterpret_cast<ScriptingObjectPtr>(h), Words({0x7FFFFFFF, 1, 2}));
    EXPECT_TRUE(log.Contains("Script field 'ints' holds 2147483647 elements, more than the 8 bytes left"));
    EXPECT_TRUE(log.Contains("is corrupted"));
    ASSERT_NE(h->ints.Get(), nullptr);
    EXPECT_EQ(h->ints.Length(), 0);

    AllKinds* a = NewAs<AllKinds>("AllKinds");
    Bytes junk(kMemTempAlloc);
    // 600 bytes of 0xFF make whatever count the reader meets negative when taken as a signed
    // number, so this covers the other side of the range from the large positive count above.
    junk.resize_initialized(600, 0xFF);
    Read(reinterpret_cast<ScriptingObjectPtr>(a), junk); // counts of -1 everywhere: no crash, no huge array
    EXPECT_TRUE(log.Contains("is corrupted"));
}
} // namespace
