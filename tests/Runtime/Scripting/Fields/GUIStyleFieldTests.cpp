// GUIStyle and RectOffset script fields: recognised through the registered
// immediate-mode GUI module, their stored shape and bytes, the style's
// references in the remap, its wake-up after each read, and reads of an
// older stored layout.

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Scripting/Fields/GUIStyleFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldWorld.h"

namespace
{
using namespace sf_test;
using ZazavEngine::GUIStyle;
using ZazavEngine::RectOffset;

// Adds the fake GUI module to the script world. Style fields are recognised only while a module is
// registered, so it has to be in place before a test builds its command lists.
class StyleFields : public ScriptFieldWorld
{
protected:
    void SetUp() override
    {
        ScriptFieldWorld::SetUp();
        SetIIMGUI(&imgui);
    }
    void TearDown() override
    {
        // The registered pointer refers to a member of this fixture, so it is cleared before the
        // fixture goes away and before the world is taken down.
        SetIIMGUI(nullptr);
        ScriptFieldWorld::TearDown();
    }

    static GUIStyle* NewStyle()
    {
        return reinterpret_cast<GUIStyle*>(ScriptingObjectNewAndConstruct(GetGUIStyleScriptingClass()));
    }
    // The four sides count up from `left`, so NewOffset(40) holds 40, 41, 42 and 43, and two sides
    // read in the wrong order would show.
    static RectOffset* NewOffset(int32_t left)
    {
        ScriptingClassPtr klass = GetScriptingClassFromAssembly("ZazavEngine.dll", "ZazavEngine", "RectOffset");
        RectOffset* o = reinterpret_cast<RectOffset*>(ScriptingObjectNewAndConstruct(klass));
        Native(o) = ::RectOffset{left, left + 1, left + 2, left + 3};
        return o;
    }
    // Every member distinct, from `seed`.
    static GUIStyle* FilledStyle(int seed, const char* name)
    {
        GUIStyle* s = NewStyle();
        ::GUIStyle& n = Native(s);
        n.name = name;
        for (int i = 0; i < ::GUIStyle::kStateCount; ++i)
        {
            // The backgrounds run from seed to seed + 7 and the font below takes seed + 8.
            // Together they are nine consecutive ids in stored order: 11 to 19 for a seed of 11.
            // The remap test counts on this run.
            n.states[i].background = seed + i;
            n.states[i].textColor = ColorRGBAf(0.5f * i, 0.25f, float(seed), 1.0f);
        }
        // The seed moves one side further with each of the four offsets, so neither the sides nor
        // the offsets can be exchanged unnoticed.
        n.border = {seed, 2, 3, 4};
        n.margin = {5, seed, 7, 8};
        n.padding = {9, 10, seed, 12};
        n.overflow = {13, 14, 15, seed};
        n.font = seed + 8;
        n.fontSize = seed * 2;
        n.fontStyle = 1;
        n.alignment = 4;
        n.wordWrap = true;
        n.richText = true;
        n.textClipping = 1;
        n.imagePosition = 2;
        n.contentOffset = Vector2f(1.5f, -2.5f);
        n.fixedWidth = 64.0f;
        n.fixedHeight = 32.0f;
        n.stretchWidth = true;
        n.stretchHeight = false;
        return s;
    }
    static ScriptingObjectPtr O(void* p) { return reinterpret_cast<ScriptingObjectPtr>(p); }

    test_support::FakeIMGUI imgui;
};

// Lists the direct children of a node as "name:type" in tree order. Grandchildren are left out, so
// nested types are checked by calling this again on the child.
std::vector<std::string> StyleChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator c = node.FirstChild(); !c.IsNull(); c = c.NextSibling())
        names.push_back(std::string(c.Name()) + ":" + c.TypeName());
    return names;
}

// The stream form of one style, member by member.
struct StreamBuilder
{
    std::vector<uint8_t> out;
    // Appends the value's bytes in the byte order of the host and adds no padding. Alignment is a
    // separate step because the format pads only after certain members.
    template <class T> void Value(T v)
    {
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), b, b + sizeof v);
    }
    // Pads with zeros to the next multiple of 4, counted from the start of the buffer: 9 bytes
    // grow to 12, and 12 stay 12.
    void Align()
    {
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
    // A length in bytes, then the characters without a terminator, then padding. "abcde" takes 4 +
    // 5 bytes and is padded to 12; an empty string is just the four bytes of its length.
    void Text(const std::string& s)
    {
        Value(int32_t(s.size()));
        out.insert(out.end(), s.begin(), s.end());
        Align();
    }
    // A reference takes 12 bytes: the id as a 32-bit file part and a 64-bit path part of zero,
    // with no gap between them.
    void Ref(int32_t id)
    {
        Value(id);
        Value(int64_t(0));
    }
    void Offset(const ::RectOffset& r)
    {
        Value(r.left);
        Value(r.right);
        Value(r.top);
        Value(r.bottom);
    }
    // Has to follow the stored order of the members exactly, since the result is compared byte for
    // byte. The order is the one that the type tree test lists by name.
    void Style(const ::GUIStyle& s)
    {
        Text(s.name.c_str());
        for (const ::GUIStyleState& state : s.states)
        {
            Ref(state.background);
            Value(state.textColor);
        }
        Offset(s.border);
        Offset(s.margin);
        Offset(s.padding);
        Offset(s.overflow);
        Ref(s.font);
        Value(s.fontSize);
        Value(s.fontStyle);
        Value(s.alignment);
        Value(uint8_t(s.wordWrap));
        Value(uint8_t(s.richText));
        // Two one-byte flags leave the stream two bytes past a multiple of 4. Without this step
        // textClipping and all that follows it would sit two bytes too early.
        Align();
        Value(s.textClipping);
        Value(s.imagePosition);
        Value(s.contentOffset);
        Value(s.fixedWidth);
        Value(s.fixedHeight);
        Value(uint8_t(s.stretchWidth));
        Value(uint8_t(s.stretchHeight));
        Align();
    }
};

TEST_F(StyleFields, StyleFieldsAreRecognisedOnlyWhileTheModuleIsRegistered)
{
    // Each command is flattened to "name:kind:element kind:value class", so that one comparison
    // covers the order and the choice of command. The element kind is taken only from array
    // commands; for the others a 0 stands in its place.
    const SerializationCommandList& write = List("StyleHolder", kBackendStreamWrite);
    std::vector<std::string> kinds;
    for (const SerializationCommand& c : write.commands)
        kinds.push_back(std::string(c.fieldName) + ":" + std::to_string(c.kind) + ":" +
                        std::to_string(c.kind == kCommandArray ? c.elementKind : 0) + ":" +
                        std::to_string(c.valueClassIndex));
    const std::string v = std::to_string(kCommandValueClass), a = std::to_string(kCommandArray);
    EXPECT_EQ(kinds, (std::vector<std::string>{"style:" + v + ":0:" + std::to_string(kValueGUIStyle),
                                               "offset:" + v + ":0:" + std::to_string(kValueRectOffset),
                                               "styles:" + a + ":" + v + ":" + std::to_string(kValueGUIStyle),
                                               "offsets:" + a + ":" + v + ":" + std::to_string(kValueRectOffset),
                                               "after:" + std::to_string(kCommandPrimitive) + ":0:0"}));
    // By the order just checked, command 0 is the single style and command 2 the array of styles.
    // Both have to carry a method.
    EXPECT_NE(write.commands[0].method, nullptr);
    EXPECT_NE(write.commands[2].method, nullptr);

    // The style holds references, so the remap list keeps it; RectOffset holds none.
    std::vector<std::string> remapped;
    for (const SerializationCommand& c : List("StyleHolder", kBackendRemapReferences).commands)
        remapped.push_back(c.fieldName);
    EXPECT_EQ(remapped, (std::vector<std::string>{"style", "styles"}));

    // Without the module the style class is an ordinary, non-serializable class.
    SetIIMGUI(nullptr);
    SerializationCommandList without;
    BuildSerializationCommandList(TestClass("StyleHolder"), kBackendStreamWrite, without);
    std::vector<std::string> names;
    for (const SerializationCommand& c : without.commands)
        names.push_back(c.fieldName);
    // Only the two style fields drop out. RectOffset is recognised without the module, so its
    // field and its array stay.
    EXPECT_EQ(names, (std::vector<std::string>{"offset", "offsets", "after"}));
}

TEST_F(StyleFields, TypeTreeOfAStyleListsItsMembersInStoredOrder)
{
    // The style field is left null here: the tree follows from the class alone, and its full list
    // of members does not need an object in the field.
    StyleHolder* h = NewAs<StyleHolder>("StyleHolder");
    TypeTree tree;
    BuildTree(O(h), tree);
    TypeTreeIterator style = ChildNamed(tree.Root(), "style");
    ASSERT_FALSE(style.IsNull());
    EXPECT_STREQ(style.TypeName(), "GUIStyle");
    EXPECT_EQ(StyleChildNames(style), (std::vector<std::string>{"m_Name:string",
                                                           "m_Normal:GUIStyleState",
                                                           "m_Hover:GUIStyleState",
                                                           "m_Active:GUIStyleState",
                                                           "m_Focused:GUIStyleState",
                                                           "m_OnNormal:GUIStyleState",
                                                           "m_OnHover:GUIStyleState",
                                                           "m_OnActive:GUIStyleState",
                                                           "m_OnFocused:GUIStyleState",
                                                           "m_Border:RectOffset",
                                                           "m_Margin:RectOffset",
                                                           "m_Padding:RectOffset",
                                                           "m_Overflow:RectOffset",
                                                           "m_Font:PPtr<Font>",
                                                           "m_FontSize:int",
                                                           "m_FontStyle:int",
                                                           "m_Alignment:int",
                                                           "m_WordWrap:bool",
                                                           "m_RichText:bool",
                                                           "m_TextClipping:int",
                                                           "m_ImagePosition:int",
                                                           "m_ContentOffset:Vector2f",
                                                           "m_FixedWidth:float",
                                                           "m_FixedHeight:float",
                                                           "m_StretchWidth:bool",
                                                           "m_StretchHeight:bool"}));
    // Padding follows the text, whose length varies, and the second flag of each pair. A flag on
    // m_WordWrap as well would pad each bool by itself, and the pair would take 8 bytes where the
    // stream has 4.
    for (const char* aligned : {"m_Name", "m_RichText", "m_StretchHeight"})
        EXPECT_TRUE(ChildNamed(style, aligned).Node().metaFlags & kAlignBytesFlag) << aligned;
    EXPECT_FALSE(ChildNamed(style, "m_WordWrap").Node().metaFlags & kAlignBytesFlag);

    TypeTreeIterator normal = ChildNamed(style, "m_Normal");
    EXPECT_EQ(StyleChildNames(normal), (std::vector<std::string>{"m_Background:PPtr<Texture2D>", "m_TextColor:ColorRGBA"}));
    // 28 bytes are the 12 of the reference and the 16 of the four colour floats.
    EXPECT_EQ(normal.Node().byteSize, 28);
    TypeTreeIterator background = ChildNamed(normal, "m_Background");
    EXPECT_EQ(StyleChildNames(background), (std::vector<std::string>{"m_FileID:int", "m_PathID:SInt64"}));
    EXPECT_EQ(ChildNamed(background, "m_PathID").Node().metaFlags, 1u);
    TypeTreeIterator color = ChildNamed(normal, "m_TextColor");
    EXPECT_EQ(color.Node().metaFlags, 0x200000u);
    EXPECT_EQ(ChildNamed(color, "a").Node().metaFlags & 1u, 1u);
    EXPECT_EQ(ChildNamed(style, "m_ContentOffset").Node().metaFlags, 0x200000u);
    EXPECT_EQ(StyleChildNames(ChildNamed(style, "m_Font")), (std::vector<std::string>{"m_FileID:int", "m_PathID:SInt64"}));
    EXPECT_EQ(StyleChildNames(ChildNamed(style, "m_Overflow")),
              (std::vector<std::string>{"m_Left:int", "m_Right:int", "m_Top:int", "m_Bottom:int"}));

    TypeTreeIterator offset = ChildNamed(tree.Root(), "offset");
    EXPECT_STREQ(offset.TypeName(), "RectOffset");
    EXPECT_EQ(StyleChildNames(offset), (std::vector<std::string>{"m_Left:int", "m_Right:int", "m_Top:int", "m_Bottom:int"}));
    EXPECT_EQ(offset.Node().byteSize, 16);
    // An array field is a "vector" node with an "Array" child, and the element type stands on the
    // "data" node inside that.
    TypeTreeIterator styles = ChildNamed(tree.Root(), "styles");
    EXPECT_STREQ(styles.TypeName(), "vector");
    EXPECT_STREQ(ChildNamed(ChildNamed(styles, "Array"), "data").TypeName(), "GUIStyle");
}

TEST_F(StyleFields, StreamFormIsTheMembersInOrderWithTheirPadding)
{
    StyleHolder* h = NewAs<StyleHolder>("StyleHolder");
    h->style = FilledStyle(3, "abcde");
    h->offset = NewOffset(20);
    h->after = 77;
    Bytes bytes = Write(O(h));

    // The expected bytes are put together from the native values without the engine's writer. A
    // round trip alone would miss an error that writer and reader share, such as two members
    // exchanged in both.
    StreamBuilder expected;
    // With a name of five letters the style comes to 356 bytes: 12 for the name, 224 for the eight
    // states, 64 for the four offsets and 56 for the font and the members after it. The offset,
    // the two counts and the last int bring the whole stream to 384.
    expected.Style(Native(h->style));
    expected.Offset(Native(h->offset));
    // A null array is stored as a count of 0 with nothing behind it, unlike a null style, which is
    // stored in full as a default one.
    expected.Value(int32_t(0)); // styles
    expected.Value(int32_t(0)); // offsets
    expected.Value(int32_t(77));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected.out);
    // "abcde" pads to 8; the two flag pairs pad to 4 each.
    EXPECT_EQ(expected.out.size(), 4 + 8 + 8 * 28 + 4 * 16 + 12 + 12 + 4 + 8 + 8 + 8 + 4 + 16 + 12u);
}

TEST_F(StyleFields, StylesRoundTripThroughEveryReaderAndWakeAfterEachRead)
{
    StyleHolder* h = NewAs<StyleHolder>("StyleHolder");
    h->style = FilledStyle(3, "first");
    h->offset = NewOffset(40);
    // Element 1 of the styles and element 0 of the offsets stay null on purpose, so that the
    // arrays mix nulls with filled objects.
    h->styles = script::ArrayOf<GUIStyle*>::New(3);
    h->styles[0] = FilledStyle(10, "a");
    h->styles[2] = FilledStyle(20, "c");
    h->offsets = script::ArrayOf<RectOffset*>::New(2);
    h->offsets[1] = NewOffset(50);
    h->after = 5;
    Bytes bytes = Write(O(h));
    TypeTree tree;
    BuildTree(O(h), tree);

    // The stream readers, then the converting read by the stored tree, each
    // in both byte orders.
    for (int mode = 0; mode < 4; ++mode)
    {
        // Bit 0 of the mode picks the byte order and modes 2 and 3 pick the converting read: 0 is
        // the plain stream, 1 the swapped stream, 2 the plain conversion and 3 the swapped one.
        bool swapped = (mode & 1) != 0, converting = mode >= 2;
        SCOPED_TRACE(std::string(converting ? "converting " : "stream ") + (swapped ? "swapped" : "plain"));
        // The counter runs on across the rounds and is not reset, so the value before the read is
        // kept and only the difference is checked.
        int64_t before = test_support::FakeIMGUIAfterDeserializeCalls();
        StyleHolder* back = NewAs<StyleHolder>("StyleHolder");
        Bytes stored = swapped ? SwapByTree(bytes, tree) : bytes;
        if (converting)
            ReadConverted(O(back), stored, tree, swapped ? uint32_t(kSwapEndianess) : 0u);
        else
            EXPECT_EQ(Read(O(back), stored, swapped), 0);
        ASSERT_NE(back->style, nullptr);
        EXPECT_EQ(Native(back->style).name, "first");
        // The last of the eight states: seed 3 + 7 = 10.
        EXPECT_EQ(Native(back->style).states[7].background, 10);
        EXPECT_EQ(Native(back->style).contentOffset, Vector2f(1.5f, -2.5f));
        EXPECT_EQ(Native(back->offset), (::RectOffset{40, 41, 42, 43}));
        ASSERT_EQ(back->styles.Length(), 3);
        ASSERT_EQ(back->offsets.Length(), 2);
        // Null elements were written as defaults and read back as objects.
        ASSERT_NE(back->styles[1], nullptr);
        EXPECT_EQ(Native(back->styles[1]).name, "");
        ASSERT_NE(back->offsets[0], nullptr);
        EXPECT_EQ(Native(back->offsets[0]), ::RectOffset{});
        // This element was filled from seed 20, and the font size is twice the seed.
        EXPECT_EQ(Native(back->styles[2]).fontSize, 40);
        EXPECT_EQ(back->after, 5);
        // The single style and each element wake once.
        EXPECT_EQ(back->style->m_AfterDeserializeCalls, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(back->styles[i]->m_AfterDeserializeCalls, 1) << i;
        // One wake-up for the single style and three for the array, including the element that was
        // null when written. RectOffset objects add none.
        EXPECT_EQ(test_support::FakeIMGUIAfterDeserializeCalls() - before, 4);
        // The nulls have become objects by now, yet the bytes have to match those of the original,
        // because a null was written as the default in the first place.
        Bytes again = Write(O(back));
        EXPECT_EQ(std::vector<uint8_t>(again.begin(), again.end()), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
}

// Unlike the plain class field in the test of all field kinds, which the write itself fills with
// an object, a null style stays null when written. Only the read makes the object.
TEST_F(StyleFields, ANullStyleIsWrittenAsTheDefaultAndReadsBackAsAnObject)
{
    StyleHolder* empty = NewAs<StyleHolder>("StyleHolder");
    StyleHolder* defaults = NewAs<StyleHolder>("StyleHolder");
    defaults->style = NewStyle();
    defaults->offset = reinterpret_cast<RectOffset*>(
        ScriptingObjectNewAndConstruct(GetScriptingClassFromAssembly("ZazavEngine.dll", "ZazavEngine", "RectOffset")));
    Bytes bytes = Write(O(empty));
    // Compared with a holder whose style and offset are newly constructed and unchanged, which
    // pins down what "default" means for a null.
    Bytes expected = Write(O(defaults));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), std::vector<uint8_t>(expected.begin(), expected.end()));
    // The write made no object for the field.
    EXPECT_EQ(empty->style, nullptr);

    Read(O(empty), bytes);
    ASSERT_NE(empty->style, nullptr);
    ASSERT_NE(empty->offset, nullptr);
    EXPECT_EQ(empty->style->m_AfterDeserializeCalls, 1);
}

// Walks a filled style, a null element and another filled style, so 27 ids are expected in all.
// The first pass only reports the ids; the second also stores the answers.
TEST_F(StyleFields, RemapVisitsTheNineReferencesInMemberOrder)
{
    struct Shift : GenerateIDFunctor
    {
        std::vector<int32_t> seen;
        std::vector<uint32_t> flags;
        int32_t GenerateInstanceID(int32_t id, uint32_t meta) override
        {
            seen.push_back(id);
            flags.push_back(meta);
            // Zero stands for no reference and has to stay zero. Any other id moves up by 100, so
            // a stored answer can be told from the old id: 11 becomes 111.
            return id == 0 ? 0 : id + 100;
        }
    };
    StyleHolder* h = NewAs<StyleHolder>("StyleHolder");
    h->style = FilledStyle(11, "s");
    h->styles = script::ArrayOf<GUIStyle*>::New(2);
    h->styles[1] = FilledStyle(21, "t");
    GUIStyle* style = h->style;

    std::vector<int32_t> expected;
    // Eight backgrounds and then the font, in the order in which the style is stored.
    for (int i = 0; i < 9; ++i)
        expected.push_back(11 + i);
    for (int i = 0; i < 9; ++i)
        expected.push_back(0); // the null element, as a default style
    for (int i = 0; i < 9; ++i)
        expected.push_back(21 + i);

    Shift look;
    // With false the functor's answers are dropped. It returned 111 for the first background, yet
    // the style still holds 11 afterwards and is still the same object.
    Remap(O(h), look, false);
    EXPECT_EQ(look.seen, expected);
    EXPECT_EQ(look.flags, std::vector<uint32_t>(27, 0u));
    EXPECT_EQ(h->style, style);
    EXPECT_EQ(Native(h->style).states[0].background, 11);
    // Marshalled back: the null element is an object now.
    ASSERT_NE(h->styles[0], nullptr);

    // A new functor, so the ids recorded by the first pass do not mix with those of this one.
    Shift shift;
    Remap(O(h), shift, true);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(Native(h->style).Reference(i), 111 + i) << i;
        EXPECT_EQ(Native(h->styles[1]).Reference(i), 121 + i) << i;
    }
    // The remap reads nothing: no wake-up.
    EXPECT_EQ(h->style->m_AfterDeserializeCalls, 0);
}

// The stored class has only a few of the style's members, some under other types, and one that the
// style lacks. Members are matched by name inside the style just as fields are in the holder, both
// for the single field and for the array elements.
TEST_F(StyleFields, ConvertingReadTakesAnOlderLayoutByName)
{
    OldStyleHolder* old = NewAs<OldStyleHolder>("OldStyleHolder");
    auto oldStyle = [&](const char* name, int16_t size, int32_t width)
    {
        OldStyle* s = NewAs<OldStyle>("OldStyle");
        s->m_Name = ManagedString(name);
        s->m_FontSize = size;
        s->m_FixedWidth = width;
        // The style has no such member, so the read has to step over these bytes. If it did not,
        // the array and the value stored after the style would be read from the wrong place.
        s->m_Unknown = 99;
        return s;
    };
    old->style = oldStyle("old", 12, 40);
    old->styles = script::ArrayOf<OldStyle*>::New(2);
    old->styles[0] = oldStyle("a", 1, 10);
    old->styles[1] = oldStyle("b", 2, 20);
    old->after = 9;
    Bytes bytes = Write(O(old));
    TypeTree stored;
    BuildTree(O(old), stored);

    for (bool swapped : {false, true})
    {
        SCOPED_TRACE(swapped ? "swapped" : "plain");
        // A new target in each round, since the read overwrites it. The style is filled first so
        // that members absent from the stored data have values to keep; `styles` starts out null
        // and gets its two elements from the read.
        StyleHolder* h = NewAs<StyleHolder>("StyleHolder");
        h->style = FilledStyle(3, "current");
        h->offset = NewOffset(7);
        h->offsets = script::ArrayOf<RectOffset*>::New(1);
        h->offsets[0] = NewOffset(8);
        ReadConverted(O(h), swapped ? SwapByTree(bytes, stored) : bytes, stored, swapped ? uint32_t(kSwapEndianess) : 0u);
        const ::GUIStyle& s = Native(h->style);
        EXPECT_EQ(s.name, "old");
        EXPECT_EQ(s.fontSize, 12);      // "SInt16" converted
        EXPECT_EQ(s.fixedWidth, 40.0f); // "int" converted
        // The values kept come from seed 3: the margin was set to {5, 3, 7, 8}, whose second side
        // is `right`, and the background of state 2 is 3 + 2 = 5.
        EXPECT_EQ(s.margin.right, 3);   // absent: kept
        EXPECT_EQ(s.states[2].background, 5);
        EXPECT_EQ(h->style->m_AfterDeserializeCalls, 1);
        ASSERT_EQ(h->styles.Length(), 2);
        EXPECT_EQ(Native(h->styles[1]).name, "b");
        EXPECT_EQ(Native(h->styles[1]).fixedWidth, 20.0f);
        EXPECT_EQ(Native(h->styles[0]).fontSize, 1);
        EXPECT_EQ(h->styles[0]->m_AfterDeserializeCalls, 1);
        // Absent wrapped fields and arrays keep what they held.
        EXPECT_EQ(Native(h->offset).left, 7);
        ASSERT_EQ(h->offsets.Length(), 1);
        EXPECT_EQ(Native(h->offsets[0]).left, 8);
        EXPECT_EQ(h->after, 9);
    }
}

// The wake-up belongs to the read of a style, not to the read of its owner. When the stored tree
// has no such field, the style keeps its values and is not called, whether it stands alone or in
// an array.
TEST_F(StyleFields, AStyleAbsentFromTheStoredDataIsNeitherReadNorWoken)
{
    FlagsHolder* other = NewAs<FlagsHolder>("FlagsHolder");
    other->after = 4;
    Bytes bytes = Write(O(other));
    TypeTree stored;
    BuildTree(O(other), stored);

    StyleHolder* h = NewAs<StyleHolder>("StyleHolder");
    h->style = FilledStyle(3, "kept");
    h->styles = script::ArrayOf<GUIStyle*>::New(1);
    h->styles[0] = FilledStyle(4, "kept too");
    ReadConverted(O(h), bytes, stored);
    EXPECT_EQ(Native(h->style).name, "kept");
    EXPECT_EQ(h->style->m_AfterDeserializeCalls, 0);
    ASSERT_EQ(h->styles.Length(), 1);
    EXPECT_EQ(Native(h->styles[0]).name, "kept too");
    EXPECT_EQ(h->styles[0]->m_AfterDeserializeCalls, 0);
    // The one value taken from the stored data. It shows that the read did run and that the styles
    // were passed over, not that nothing happened.
    EXPECT_EQ(h->after, 4);
}

TEST_F(StyleFields, AStyleCountBeyondTheDataIsRefused)
{
    StyleHolder* h = NewAs<StyleHolder>("StyleHolder");
    // Both arrays are null here and are stored as bare counts, so the stream ends in three ints:
    // the styles count, the offsets count and `after`. That is what makes the offset below fixed.
    Bytes bytes = Write(O(h));
    // The styles count sits before the offsets count and "after"; 1000
    // styles cannot fit in the 8 bytes behind it.
    size_t at = bytes.size() - 12;
    int32_t count = 1000;
    std::memcpy(bytes.data() + at, &count, 4);
    LogCapture log;
    StyleHolder* back = NewAs<StyleHolder>("StyleHolder");
    Read(O(back), bytes);
    // The 8 bytes are the offsets count and `after`. The message names the field, the count and
    // the room left.
    EXPECT_TRUE(log.Contains("Script field 'styles' holds 1000 elements, more than the 8 bytes left"));
    // A refused count leaves an empty array in the field, not a null one.
    ASSERT_NE(back->styles.Get(), nullptr);
    EXPECT_EQ(back->styles.Length(), 0);
}
} // namespace
