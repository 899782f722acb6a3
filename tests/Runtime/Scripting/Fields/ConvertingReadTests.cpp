// Reading script fields through a stored type tree that differs from the
// class, and the round trip of every field kind through all the readers.

#include <cstring>

#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldWorld.h"

namespace
{
using namespace sf_test;
using ConvertingRead = ScriptFieldWorld;

// Plain reinterpretation with no class check: T has to be the class the object was made from, or
// the field accesses that follow land on the wrong offsets.
template <class T> T* As(ScriptingObjectPtr o)
{
    return reinterpret_cast<T*>(o);
}
template <class T> ScriptingObjectPtr Obj(T* o)
{
    return reinterpret_cast<ScriptingObjectPtr>(o);
}

// Builds a managed string array as long as the list and in its order. The texts become managed
// strings here, so a null element has to be put in afterwards, as Filled does with texts[1].
script::ArrayOf<script::String*> Strings(std::initializer_list<const char*> texts)
{
    auto a = script::ArrayOf<script::String*>::New(int32_t(texts.size()));
    int32_t i = 0;
    for (const char* t : texts)
        a[i++] = reinterpret_cast<script::String*>(ManagedString(t));
    return a;
}


// Copies the engine's byte array into a std::vector, so that two streams can be compared as whole
// values with EXPECT_EQ, length included.
std::vector<uint8_t> V(const Bytes& b)
{
    return std::vector<uint8_t>(b.begin(), b.end());
}

// One object's stored form: its bytes and the tree that describes them. ReadConverted walks the
// bytes by this tree, so both have to come from the same class.
struct Stored
{
    Bytes bytes{kMemTempAlloc};
    TypeTree tree;
};

// Writes an OldLayout, then reads its bytes into a NewLayout by the old tree. Fields are paired by
// name. Where the types differ, the value is either converted or left out, and the target was
// filled beforehand so that a value left out shows.
TEST_F(ConvertingRead, FieldsOfAnotherLayoutConvertOrKeepTheirValues)
{
    struct Case
    {
        // 256 is 0x00000100. Its low byte is 0, so the bool comes out false although the int is
        // not zero; 1 has a low byte of 1 and gives true.
        int32_t storedBool;
        bool expected;
    } cases[] = {{256, false}, {1, true}};
    for (const Case& c : cases)
    {
        OldLayout* old = NewAs<OldLayout>("OldLayout");
        old->asFloat = 7;
        old->wide = -5;
        old->asBool = c.storedBool;
        // Ten elements, the last with z = 9 * 3 = 27, so one check of points[9].z shows that the
        // stride held over the whole array.
        old->points = script::ArrayOf<ZazavEngine::Vector3>::New(10);
        for (int32_t i = 0; i < 10; ++i)
            old->points[i] = ZazavEngine::Vector3{float(i), float(i * 2), float(i * 3)};
        old->names = Strings({"a", "bb"});
        old->kept = 42;
        Stored s;
        s.bytes = Write(Obj(old));
        BuildTree(Obj(old), s.tree);

        NewLayout* now = NewAs<NewLayout>("NewLayout");
        // These values differ from those stored or have no stored counterpart. 99 is not the
        // stored -5, so finding 99 afterwards means that the field was not written at all.
        now->wide = 99;
        now->absent = 13;
        now->absentInts = script::ArrayOf<int32_t>::New(2);
        now->absentNames = Strings({"keep"});
        ReadConverted(Obj(now), s.bytes, s.tree);
        EXPECT_EQ(now->asFloat, 7.0f);       // "int" into float converts
        EXPECT_EQ(now->wide, 99);            // "SInt64" into int has no conversion
        EXPECT_EQ(now->asBool, c.expected);  // the low byte of the stored int
        ASSERT_EQ(now->points.Length(), 10);
        EXPECT_EQ(now->points[9].z, 27.0f);
        ASSERT_EQ(now->names.Length(), 2);
        EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(now->names[1])), "bb");
        ASSERT_NE(now->absentInts.Get(), nullptr);
        EXPECT_EQ(now->absentInts.Length(), 0); // absent primitive arrays end empty
        ASSERT_EQ(now->absentNames.Length(), 1); // absent string arrays keep theirs
        EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(now->absentNames[0])), "keep");
        EXPECT_EQ(now->kept, 42);
        EXPECT_EQ(now->absent, 13);
    }
}

// A struct whose stored form lacks a member: the members found by name are overwritten and the
// missing one is left as it was.
TEST_F(ConvertingRead, RectWithoutHeightKeepsIt)
{
    RectOld* old = NewAs<RectOld>("RectOld");
    old->rect = ShortRect{1, 2, 3};
    Stored s;
    s.bytes = Write(Obj(old));
    BuildTree(Obj(old), s.tree);
    RectNew* now = NewAs<RectNew>("RectNew");
    // The three 9s have to give way to 1, 2 and 3, while 77 can only survive if the read leaves
    // the height alone and does not clear the struct first.
    now->rect = ZazavEngine::Rect{9, 9, 9, 77};
    ReadConverted(Obj(now), s.bytes, s.tree);
    EXPECT_EQ(now->rect.m_XMin, 1);
    EXPECT_EQ(now->rect.m_YMin, 2);
    EXPECT_EQ(now->rect.m_Width, 3);
    EXPECT_EQ(now->rect.m_Height, 77);
}

// The version in the stored tree alone decides how the mask is read. Version 1 sets the upper 16
// bits, so 0x20 becomes 0xFFFF0020; version 2 takes the value as it is.
TEST_F(ConvertingRead, LayerMaskOfVersionOneGainsItsHighBits)
{
    for (int version : {1, 2})
    {
        MaskHolder* m = NewAs<MaskHolder>("MaskHolder");
        m->mask.m_Mask = 0x20;
        Stored s;
        s.bytes = Write(Obj(m));
        BuildTree(Obj(m), s.tree);
        // Changed only after the tree is built and the object is written, so both rounds read the
        // same bytes and differ in nothing but this number.
        ChildNamed(s.tree.Root(), "mask").Node().version = int16_t(version);
        MaskHolder* back = NewAs<MaskHolder>("MaskHolder");
        ReadConverted(Obj(back), s.bytes, s.tree);
        EXPECT_EQ(uint32_t(back->mask.m_Mask), version == 1 ? 0xFFFF0020u : 0x20u) << version;
    }
}

TEST_F(ConvertingRead, OtherByteOrderReadsIntsReversedAndPackedColoursAsStored)
{
    MaskHolder* m = NewAs<MaskHolder>("MaskHolder");
    TypeTree tree;
    BuildTree(Obj(m), tree);
    Bytes bytes(kMemTempAlloc);
    // Twelve bytes laid out by hand as mask, colour and n. Reversing 0, 0, 0, 1 gives 1 and 0, 0,
    // 0, 5 gives 5. The colour's four bytes have to stay in order: reversed as one word, r would
    // come out as 0x40.
    for (uint8_t b : {0, 0, 0, 1, 0x10, 0x20, 0x30, 0x40, 0, 0, 0, 5})
        bytes.push_back(b);
    ReadConverted(Obj(m), bytes, tree, kSwapEndianess);
    EXPECT_EQ(m->mask.m_Mask, 1);
    EXPECT_EQ(m->color.r, 0x10);
    EXPECT_EQ(m->color.g, 0x20);
    EXPECT_EQ(m->color.b, 0x30);
    EXPECT_EQ(m->color.a, 0x40);
    EXPECT_EQ(m->n, 5);
}

// Gives the fields values that a wrong width or sign would spoil: 60000 does not fit a signed
// short, 3000000000 does not fit a signed int, and 1 << 63 uses the top bit of the 64. The fields
// holder and curve are not set here, so they show what becomes of a null.
AllKinds* Filled(ScriptFieldWorld&, ScriptingObjectPtr object)
{
    AllKinds* a = As<AllKinds>(object);
    a->flag = true;
    a->letter = u'Z';
    a->sbyteValue = -8;
    a->byteValue = 200;
    a->shortValue = -300;
    a->ushortValue = 60000;
    a->intValue = -70000;
    a->uintValue = 3000000000u;
    a->longValue = -(int64_t(1) << 40);
    a->ulongValue = uint64_t(1) << 63;
    a->floatValue = 1.5f;
    a->doubleValue = -2.25;
    // The accented letter takes two bytes in UTF-8, so the text has five characters but six bytes,
    // and a mix-up of the two counts would show.
    a->text = reinterpret_cast<script::String*>(ManagedString("héllo"));
    a->smallEnum = Small::B;
    a->v2 = {1, 2};
    a->v3 = {3, 4, 5};
    a->v4 = {6, 7, 8, 9};
    a->rect = {1, 2, 3, 4};
    a->rotation = {0, 0, 0, 1};
    // Fills the matrix through a pointer to its first member, in memory order. The members lie
    // column by column, so m[4] is m01, which is why the test below expects 4 there.
    float* m = &a->matrix.m00;
    for (int i = 0; i < 16; ++i)
        m[i] = float(i);
    a->bounds = {{1, 2, 3}, {4, 5, 6}};
    a->color = {0.25f, 0.5f, 0.75f, 1};
    a->color32 = {1, 2, 3, 4};
    a->mask.m_Mask = 0x40;
    a->outer = Outer{11, Inner{12, 13.5f}};
    a->flags = script::ArrayOf<bool>::New(3);
    a->flags[1] = true;
    a->ints = script::ArrayOf<int32_t>::New(2);
    a->ints[0] = 5;
    a->ints[1] = -6;
    a->texts = Strings({"x", "", "yz"});
    a->texts[1] = nullptr; // written as ""
    a->points = script::ArrayOf<ZazavEngine::Vector3>::New(2);
    a->points[1] = {7, 8, 9};
    a->inners = script::ArrayOf<Inner>::New(2);
    a->inners[1] = Inner{3, 4};
    a->holders = script::ArrayOf<Holder*>::New(2); // null elements get objects
    a->list = script::List<int32_t>::New();
    a->list->Add(77);
    return a;
}

// The first write is the yardstick. Each of the four readers fills a new object from it or from
// its swapped copy, and writing that object again has to give the same bytes, which also covers
// the fields that have no check of their own.
TEST_F(ConvertingRead, EveryFieldKindRoundTripsThroughEveryReader)
{
    AllKinds* a = Filled(*this, New("AllKinds"));
    Bytes first = Write(Obj(a));
    ASSERT_NE(a->holder, nullptr); // the write gave the null class field an object
    ASSERT_NE(a->holders[0], nullptr);
    // The first write put objects where there were nulls. A second write of the same length shows
    // that a null and the object that replaced it take the same room.
    EXPECT_EQ(Write(Obj(a)).size(), first.size());
    TypeTree tree;
    BuildTree(Obj(a), tree);

    AllKinds* plain = NewAs<AllKinds>("AllKinds");
    EXPECT_EQ(Read(Obj(plain), first), 0);
    EXPECT_EQ(plain->outer.inner.b, 13.5f); // a struct in a struct, by the summed offset
    EXPECT_EQ(plain->outer.inner.a, 12);
    EXPECT_EQ(Text(plain->text), "héllo");
    EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(plain->texts[1])), "");
    EXPECT_EQ(plain->inners[1].b, 4.0f);
    EXPECT_EQ(plain->list->get_Item(0), 77);
    EXPECT_EQ(plain->matrix.m01, 4.0f);
    ASSERT_NE(plain->curve, nullptr);
    Bytes again = Write(Obj(plain));
    EXPECT_EQ(V(again), V(first));

    Bytes swapped = SwapByTree(first, tree);
    // Guards the checks that follow: if the swap changed nothing, the swapped readers would be
    // tested on plain data and prove nothing.
    EXPECT_NE(V(swapped), V(first));
    AllKinds* fromSwapped = NewAs<AllKinds>("AllKinds");
    EXPECT_EQ(Read(Obj(fromSwapped), swapped, true), 0);
    // A reader that forgot to swap would see the top bit in the lowest byte and return 128.
    EXPECT_EQ(fromSwapped->ulongValue, uint64_t(1) << 63);
    EXPECT_EQ(fromSwapped->color32.a, 4);
    Bytes fromSwappedBytes = Write(Obj(fromSwapped));
    EXPECT_EQ(V(fromSwappedBytes), V(first));

    AllKinds* converted = NewAs<AllKinds>("AllKinds");
    ReadConverted(Obj(converted), first, tree);
    Bytes convertedBytes = Write(Obj(converted));
    EXPECT_EQ(V(convertedBytes), V(first));

    // The fourth path joins the other two: the fields are found by the tree and their values are
    // swapped on the way.
    AllKinds* convertedSwapped = NewAs<AllKinds>("AllKinds");
    ReadConverted(Obj(convertedSwapped), swapped, tree, kSwapEndianess);
    Bytes convertedSwappedBytes = Write(Obj(convertedSwapped));
    EXPECT_EQ(V(convertedSwappedBytes), V(first));
}

// A read whose stored length equals that of the array already in the field reuses that array. The
// pointer is taken after the first read, which had to allocate, and both the plain and the swapped
// reader have to keep it.
TEST_F(ConvertingRead, ReadingTheSameArrayTwiceAllocatesNoNewArray)
{
    PointCloud* p = NewAs<PointCloud>("PointCloud");
    p->points = script::ArrayOf<ZazavEngine::Vector3>::New(100);
    Bytes bytes = Write(Obj(p));
    PointCloud* back = NewAs<PointCloud>("PointCloud");
    Read(Obj(back), bytes);
    script::Array* first = back->points.Get();
    Read(Obj(back), bytes);
    EXPECT_EQ(back->points.Get(), first);
    TypeTree tree;
    BuildTree(Obj(p), tree);
    Read(Obj(back), SwapByTree(bytes, tree), true);
    EXPECT_EQ(back->points.Get(), first);
}
} // namespace
