// Script objects through the JSON command lists: a new object from text,
// callbacks, arrays and lists, nested objects, engine value classes,
// references, refused enums, invalid text bytes, and the write commands'
// round trip; the module's start-up and shut-down.

#include <cstring>
#include <string>

#include "Runtime/JSONSerialize/JSONRead.h"
#include "Runtime/JSONSerialize/JSONScriptFields.h"
#include "Runtime/JSONSerialize/JSONWrite.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptFieldGUIStyle.h"
#include "Runtime/Scripting/ScriptFieldSerialization.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "tests/Runtime/Scripting/Fields/GUIStyleFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldTestClasses.h"
#include "tests/Runtime/Scripting/Fields/ScriptFieldWorld.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using namespace sf_test;

// The cast checks nothing, so T must be the test class that matches the object's script class.
template <class T> T* As(ScriptingObjectPtr o)
{
    return reinterpret_cast<T*>(o);
}
template <class T> ScriptingObjectPtr Obj(T* o)
{
    return reinterpret_cast<ScriptingObjectPtr>(o);
}

// Carries text through the JSON command lists into script objects and back. FromJson makes a new
// object, ReadInto fills an existing one, and ToJson writes one out, so a test can compare the
// fields in memory with the text on either side.
class JSONScriptFields : public ScriptFieldWorld
{
protected:
    void SetUp() override
    {
        ScriptFieldWorld::SetUp();
        // Started after the script world and cleaned up before it in TearDown, so the module's
        // life lies inside that of the world.
        InitializeJSONSerializeModule();
        // The call log and the nesting pointer outlive a test; without this reset, callbacks of an
        // earlier test would spoil the exact list comparisons.
        Calls().clear();
        g_CurrentNesting = nullptr;
    }
    void TearDown() override
    {
        CleanupJSONSerializeModule();
        ScriptFieldWorld::TearDown();
    }

    template <class T> T* FromJson(const char* className, const std::string& json, std::string* error = nullptr)
    {
        // The reader wants a writable buffer, so the text is copied. When the text is refused, the
        // result is null and the message lands in error; on success error is set to an empty
        // string.
        std::string buffer = json;
        CoreString e;
        ScriptingObjectPtr o = JsonUtilityReadNewObject(&buffer[0], TestClass(className), e, 0);
        if (error != nullptr)
            *error = e.c_str();
        return As<T>(o);
    }
    // Reads into an existing object through a fresh list.
    void ReadInto(ScriptingObjectPtr o, const char* className, const std::string& json)
    {
        std::string buffer = json;
        CoreString e;
        JSONReadTransfer* reader = CreateJSONReaderForObject(&buffer[0], e, 0);
        // In a helper a failing ASSERT leaves only the helper, so the calling test goes on with an
        // unread object.
        ASSERT_NE(reader, nullptr) << e.c_str();
        ReadScriptObjectFromJSON(*reader, o, TestClass(className), nullptr);
        DestroyJSONReader(reader);
    }
    std::string ToJson(ScriptingObjectPtr o, const char* className)
    {
        JSONWriteTransfer w;
        WriteScriptObjectToJSON(w, o, TestClass(className), nullptr);
        CoreString out;
        w.OutputToString(out);
        // The size is passed along, so the result does not depend on a terminator.
        return std::string(out.c_str(), out.size());
    }
};

TEST_F(JSONScriptFields, TextErrorsGiveNullAndTheErrorText)
{
    std::string error;
    EXPECT_EQ(FromJson<Loot>("Loot", "[1]", &error), nullptr);
    EXPECT_EQ(error, "JSON must represent an object type.");
    // The text ends right after the colon, which is reported as an invalid value rather than a
    // missing name.
    EXPECT_EQ(FromJson<Loot>("Loot", "{\"gold\":", &error), nullptr);
    EXPECT_EQ(error, "JSON parse error: Invalid value.");
    // The unknown member is passed over without an error, and offset.y, which the text lacks,
    // stays 0.
    Loot* loot = FromJson<Loot>("Loot", "{\"gold\":12,\"offset\":{\"x\":1,\"z\":3},\"unknown\":[]}", &error);
    ASSERT_NE(loot, nullptr);
    EXPECT_EQ(error, "");
    EXPECT_EQ(loot->gold, 12);
    EXPECT_EQ(loot->offset.x, 1.0f);
    EXPECT_EQ(loot->offset.y, 0.0f);
    EXPECT_EQ(loot->offset.z, 3.0f);
}

TEST_F(JSONScriptFields, AfterDeserializeOncePerObjectAfterItsFieldsBeforeNever)
{
    Nesting* n = FromJson<Nesting>("Nesting", "{\"tail\":9,\"pouch\":{\"coins\":5},\"hp\":1}");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->hp, 1);
    ASSERT_NE(n->pouch, nullptr);
    EXPECT_EQ(n->pouch->coins, 5);
    // The nested object's callback runs before its owner's, and each sees its own fields filled:
    // Pouch reports 5 coins and Nesting a tail of 9. That tail stands before pouch in the text
    // makes no difference. Comparing the whole list also rules out any further logged call.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"after:Pouch:5:-1", "after:Nesting:9"}));

    // An absent nested member: the object is made, its callback does not run.
    Calls().clear();
    n = FromJson<Nesting>("Nesting", "{\"tail\":2}");
    ASSERT_NE(n->pouch, nullptr);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"after:Nesting:2"}));
}

TEST_F(JSONScriptFields, ArraysAndListsAbsentNullNumberOrValues)
{
    IntsHolder* h = NewAs<IntsHolder>("IntsHolder");
    // The two fields start in opposite states: the array is absent from the text and must be kept,
    // while the null list is present and must be created.
    h->ints = script::ArrayOf<int32_t>::New(4);
    h->list = nullptr;
    ReadInto(Obj(h), "IntsHolder", "{\"list\":[4,5,6]}");
    EXPECT_EQ(h->ints.Length(), 4); // absent: kept
    ASSERT_NE(h->list, nullptr);
    EXPECT_EQ(h->list->get_Count(), 3);
    EXPECT_EQ(h->list->get_Item(2), 6);

    ReadInto(Obj(h), "IntsHolder", "{}");
    EXPECT_EQ(h->list->get_Count(), 3);

    auto before = h->ints.Get();
    ReadInto(Obj(h), "IntsHolder", "{\"ints\":null}");
    EXPECT_EQ(h->ints.Length(), 0);
    // Script arrays have a fixed length, so emptying one means putting another object in the
    // field; comparing the pointers shows this.
    EXPECT_NE(h->ints.Get(), before);

    // The null read above left the array empty, so four elements are put back to make the next
    // emptying visible.
    h->ints = script::ArrayOf<int32_t>::New(4);
    before = h->ints.Get();
    LogCapture log;
    ReadInto(Obj(h), "IntsHolder", "{\"ints\":17}");
    EXPECT_EQ(log.Count("Unexpected node type."), 1u);
    // A native dynamic_array keeps its elements when it meets a number, as the reader tests show;
    // a script array logs the same error but ends up empty.
    EXPECT_EQ(h->ints.Length(), 0);
    EXPECT_NE(h->ints.Get(), before);

    // The same length reuses the array.
    h->ints = script::ArrayOf<int32_t>::New(2);
    before = h->ints.Get();
    ReadInto(Obj(h), "IntsHolder", "{\"ints\":[7,\"8\"]}");
    EXPECT_EQ(h->ints.Get(), before);
    EXPECT_EQ(h->ints[1], 8);
}

TEST_F(JSONScriptFields, NestedObjectsArraysOfThemAndValueClasses)
{
    // Several values need converting on the way: 1 becomes true, 65 the letter A, the quoted
    // number a full 64-bit value, and 12 the text "12".
    AllKinds* a = FromJson<AllKinds>(
        "AllKinds",
        "{\"flag\":1,\"letter\":65,\"ulongValue\":\"18446744073709551615\",\"text\":12,"
        "\"color32\":{\"r\":1,\"g\":2,\"b\":3,\"a\":4},\"mask\":{\"serializedVersion\":\"2\",\"m_Bits\":32},"
        "\"rect\":{\"width\":5},\"smallEnum\":7,"
        "\"curve\":{\"m_Curve\":[{\"time\":0,\"value\":2}]},"
        "\"outer\":{\"x\":3,\"inner\":{\"b\":1.5}},"
        "\"holders\":[{\"n\":1},null,{\"label\":\"z\"}],\"inners\":[{\"a\":4}],"
        "\"points\":[{\"y\":2}],\"flags\":[true,0,2],\"texts\":[\"a\",null]}");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->flag);
    EXPECT_EQ(a->letter, u'A');
    EXPECT_EQ(a->ulongValue, UINT64_MAX);
    EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(a->text)), "12");
    EXPECT_EQ(a->color32.r, 1);
    EXPECT_EQ(a->color32.a, 4);
    // The text states version 2, so 32 is taken as it is; without a version it would gain the
    // upper bits.
    EXPECT_EQ(a->mask.m_Mask, 32);
    EXPECT_EQ(a->rect.m_Width, 5.0f);
    // Enums are read by number, and 7 is the value of Small::B.
    EXPECT_EQ(a->smallEnum, Small::B);
    ASSERT_NE(a->curve, nullptr);
    ::AnimationCurve* curve = static_cast<::AnimationCurve*>(ScriptingObjectGetCachedPtr(Obj(a->curve)));
    // The keys live in a native curve reached through the script object's cached pointer, so both
    // objects must exist before the keys can be checked.
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetKeyCount(), 1u);
    EXPECT_EQ(curve->GetKey(0).value, 2.0f);
    EXPECT_EQ(a->outer.x, 3);
    EXPECT_EQ(a->outer.inner.b, 1.5f);
    // A null serializable field absent from the text holds a new instance.
    ASSERT_NE(a->holder, nullptr);
    EXPECT_EQ(a->holder->n, 0);
    ASSERT_EQ(a->holders.Length(), 3);
    EXPECT_EQ(a->holders[0]->n, 1);
    ASSERT_NE(a->holders[1], nullptr); // every element is made
    EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(a->holders[2]->label)), "z");
    ASSERT_EQ(a->inners.Length(), 1);
    EXPECT_EQ(a->inners[0].a, 4);
    ASSERT_EQ(a->points.Length(), 1);
    EXPECT_EQ(a->points[0].y, 2.0f);
    ASSERT_EQ(a->flags.Length(), 3);
    EXPECT_TRUE(a->flags[0]);
    EXPECT_FALSE(a->flags[1]);
    ASSERT_EQ(a->texts.Length(), 2);
    EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(a->texts[1])), "");
}

TEST_F(JSONScriptFields, LayerMaskOfVersionOneAndColor32)
{
    MaskHolder* m = FromJson<MaskHolder>("MaskHolder", "{\"mask\":{\"m_Bits\":32},\"color\":{\"g\":9},\"n\":1}");
    // The text has no version, so the mask goes through the same upgrade as a native BitField, and
    // 32 turns into 0xFFFF0020.
    EXPECT_EQ(uint32_t(m->mask.m_Mask), 0xFFFF0020u);
    EXPECT_EQ(m->color.g, 9);
    EXPECT_EQ(m->color.r, 0);
}

TEST_F(JSONScriptFields, ReferencesReadOnlyObjectsOfTheFieldsClass)
{
    ::MonoBehaviour* native = NewTestObject<::MonoBehaviour>();
    ::MonoBehaviour* unrelatedNative = NewTestObject<::MonoBehaviour>();
    ScriptingObjectPtr target = ScriptingObjectNewForNative(TestClass("Target"), native);
    // Gives the second native a script object of class Other, so that its ID names a live object
    // whose class does not fit a Target field.
    ScriptingObjectNewForNative(TestClass("Other"), unrelatedNative);
    std::string id = std::to_string(native->GetInstanceID());
    std::string other = std::to_string(unrelatedNative->GetInstanceID());
    // The three elements are an object of the wrong class, the right one and an empty reference.
    // One that does not fit becomes null but keeps its place, so the array still has three
    // elements. The m_PathID of 5 plays no part in finding the target.
    RefHolder* h = FromJson<RefHolder>("RefHolder", "{\"target\":{\"m_FileID\":" + id +
                                                        ",\"m_PathID\":5},\"targets\":[{\"m_FileID\":" + other +
                                                        "},{\"m_FileID\":" + id + "},{}]}");
    EXPECT_EQ(Obj(h->target), target);
    ASSERT_EQ(h->targets.Length(), 3);
    EXPECT_EQ(h->targets[0], nullptr);
    EXPECT_EQ(Obj(h->targets[1]), target);
    EXPECT_EQ(h->targets[2], nullptr);
    h = FromJson<RefHolder>("RefHolder", "{\"target\":{\"m_FileID\":" + other + "}}");
    EXPECT_EQ(h->target, nullptr);

    // A null reference is written with zeros and an unset array as []. For a live object only
    // m_FileID changes, to its instance ID; m_PathID is 0 in both texts.
    EXPECT_EQ(ToJson(Obj(h), "RefHolder"), "{\"target\":{\"m_FileID\":0,\"m_PathID\":0},\"targets\":[]}");
    h->target = As<Target>(target);
    EXPECT_EQ(ToJson(Obj(h), "RefHolder"),
              "{\"target\":{\"m_FileID\":" + id + ",\"m_PathID\":0},\"targets\":[]}");
}

TEST_F(JSONScriptFields, WideEnumRefusedAtEachBuildAndEveryCallBuildsItsList)
{
    LogCapture log;
    const std::string message = "Unsupported enum type 'Wide' used for field 'outWideEnum' in class 'Selection'";
    // The counter runs on across tests, so only the difference counts the builds made here.
    uint64_t builds = GetSerializationCommandListBuildCount();
    Selection* s = FromJson<Selection>("Selection", "{\"outWideEnum\":3,\"inPublic\":4,\"inSmallEnum\":7}");
    // The refused field gets no command, so the 3 in the text is passed over and the field stays
    // 0, while its neighbours are read as usual.
    EXPECT_EQ(int64_t(s->outWideEnum), 0);
    EXPECT_EQ(s->inPublic, 4);
    EXPECT_EQ(s->inSmallEnum, Small::B);
    // Even an empty object brings the message a second time, since it comes from building the list
    // and not from meeting the member.
    FromJson<Selection>("Selection", "{}");
    EXPECT_EQ(log.Count(message), 2u);
    EXPECT_EQ(GetSerializationCommandListBuildCount() - builds, 2u);
}

TEST_F(JSONScriptFields, InvalidTextBytesBecomeReplacementCharacters)
{
    // FF cannot start a UTF-8 sequence and C3 lacks its second byte, so each becomes U+FFFD, the
    // bytes EF BF BD. E2 82 is a three-byte sequence cut short and gives two of them, one for each
    // byte. A CoreString read straight from the reader keeps such bytes; the replacement belongs
    // to script strings.
    AllKinds* a = FromJson<AllKinds>("AllKinds", std::string("{\"text\":\"a\xFF\xC3\",\"texts\":[\"\xE2\x82\"]}"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(a->text)), "a\xEF\xBF\xBD\xEF\xBF\xBD");
    ASSERT_EQ(a->texts.Length(), 1);
    EXPECT_EQ(Text(reinterpret_cast<ScriptingStringPtr>(a->texts[0])), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST_F(JSONScriptFields, WrittenObjectsReadBackToTheSameText)
{
    // This text only fills the object. It is not compared with the output, because the writer adds
    // the fields that it leaves out.
    AllKinds* a = FromJson<AllKinds>(
        "AllKinds",
        "{\"flag\":true,\"letter\":66,\"sbyteValue\":-3,\"uintValue\":3000000000,\"longValue\":-5,"
        "\"floatValue\":0.1,\"doubleValue\":2.5,\"text\":\"t\\\"\\u0001\",\"v3\":{\"x\":1,\"y\":2,\"z\":3},"
        "\"rect\":{\"x\":1},\"bounds\":{\"m_Extent\":{\"x\":2}},\"color\":{\"g\":0.5},"
        "\"gradient\":{\"m_Mode\":1},\"holders\":[{\"n\":1}],\"list\":[1,2],\"curves\":[{}],"
        "\"texts\":[\"x\"],\"points\":[]}");
    ASSERT_NE(a, nullptr);
    std::string text = ToJson(Obj(a), "AllKinds");
    // Position 1 is just past the opening brace, so these fields must lead the output in this
    // order and without spaces.
    EXPECT_EQ(text.find("\"flag\":true,\"letter\":66,\"sbyteValue\":-3"), 1u) << text;
    EXPECT_NE(text.find("\"uintValue\":3000000000"), std::string::npos);
    // The float nearest to 0.1 is about 0.100000001490116; printing this many digits lets the
    // second read recover the same float.
    EXPECT_NE(text.find("\"floatValue\":0.10000000149011612"), std::string::npos);
    EXPECT_NE(text.find("\"rect\":{\"serializedVersion\":\"2\",\"x\":1.0"), std::string::npos);
    EXPECT_NE(text.find("\"text\":\"t\\\"\\u0001\""), std::string::npos);
    EXPECT_NE(text.find("\"points\":[]"), std::string::npos);
    AllKinds* b = FromJson<AllKinds>("AllKinds", text);
    ASSERT_NE(b, nullptr);
    // A value that is lost or altered by the write or by the second read makes the two texts
    // differ.
    EXPECT_EQ(ToJson(Obj(b), "AllKinds"), text);
}

// As the binary backends do, the write makes null nested objects and null
// class elements first and writes their defaults.
TEST_F(JSONScriptFields, WritesMakeNullNestedObjectsAndElements)
{
    Nesting* n = NewAs<Nesting>("Nesting");
    n->pouch = nullptr;
    n->tail = 7;
    EXPECT_EQ(ToJson(Obj(n), "Nesting"), "{\"hp\":0,\"pouch\":{\"coins\":0},\"tail\":7}");
    // The object made for the write stays in the field, so writing changes the object being
    // written.
    ASSERT_NE(n->pouch, nullptr);

    AllKinds* a = NewAs<AllKinds>("AllKinds");
    // A new array of class references starts with two nulls, which the write has to fill.
    a->holders = script::ArrayOf<Holder*>::New(2);
    std::string text = ToJson(Obj(a), "AllKinds");
    // The search ends within the first element, so the second one is checked in memory below.
    EXPECT_NE(text.find("\"holders\":[{\"n\":0,\"label\":\"\""), std::string::npos) << text;
    ASSERT_NE(a->holders[0], nullptr);
    ASSERT_NE(a->holders[1], nullptr);
}

TEST_F(JSONScriptFields, ModuleStartUpInstallsTheListsAndShutDownRemovesThem)
{
    uint8_t warned = 0;
    EXPECT_TRUE(IsJSONSerializeModuleInitialized());
    // Start-up must have made both the read and the write backend known, or these lookups would
    // give null.
    EXPECT_NE(GetSerializationCommands(Cache(TestClass("Example")), kBackendJSONRead, warned), nullptr);
    EXPECT_NE(GetSerializationCommands(Cache(TestClass("Example")), kBackendJSONWrite, warned), nullptr);
    // The cached key-9 list reads like a fresh one.
    Example* e = NewAs<Example>("Example");
    std::string buffer = "{\"hp\":3,\"ids\":[1]}";
    CoreString error;
    JSONReadTransfer* reader = CreateJSONReaderForObject(&buffer[0], error, 0);
    ReadScriptObjectFromJSON(*reader, Obj(e), TestClass("Example"), Cache(TestClass("Example")));
    DestroyJSONReader(reader);
    EXPECT_EQ(e->hp, 3);
    EXPECT_EQ(e->ids->get_Count(), 1);

    CleanupJSONSerializeModule();
    // Loot has not been looked up in this test before, so no list cached earlier can answer in
    // place of the removed builders.
    EXPECT_EQ(GetSerializationCommands(Cache(TestClass("Loot")), kBackendJSONRead, warned), nullptr);
    std::string text = "{\"gold\":4}";
    CoreString e2;
    Loot* loot = As<Loot>(JsonUtilityReadNewObject(&text[0], TestClass("Loot"), e2, 0));
    ASSERT_NE(loot, nullptr);
    // After the shut-down the object is still created, but no command fills it: gold stays 0
    // although the text says 4.
    EXPECT_EQ(loot->gold, 0);
    // TearDown cleans the module up once more, so it has to be running again by then.
    InitializeJSONSerializeModule();
}

// The fields of Level<k> lie at depth k + 1 below Deep.l0: a list built from
// depth d keeps 8 - d of the nested headers, and warns once.
TEST_F(JSONScriptFields, ListsBuiltFromADepthStopThatMuchSooner)
{
    // Depth 0 keeps eight nested headers, 3 keeps five, and 8 reaches the limit at once and keeps
    // none.
    for (int depth : {0, 3, 8})
    {
        SCOPED_TRACE(depth);
        LogCapture log;
        SerializationCommandList read, write;
        BuildJSONReadCommands(TestClass("Deep"), read, depth, false);
        BuildJSONWriteCommands(TestClass("Deep"), write, depth, false);
        int headers = 0;
        for (const SerializationCommand& c : read.commands)
            headers += c.kind == kCommandNestedObject;
        EXPECT_EQ(headers, 8 - depth);
        // Both builders have to stop at the same level, or written text and the reader's commands
        // would no longer match.
        EXPECT_EQ(write.commands.size(), read.commands.size());
        size_t warnings = 0;
        for (const LogCapture::Entry& e : log.Entries())
            warnings += e.message.find("Serialization depth limit 7 exceeded at ") == 0;
        EXPECT_EQ(warnings, 2u); // once per list
    }
    // A references-only list of plain data is empty.
    SerializationCommandList refs;
    BuildJSONReadCommands(TestClass("Deep"), refs, 0, true);
    EXPECT_TRUE(refs.commands.empty());
}

// GUIStyle and RectOffset fields over the fake immediate-mode GUI module.
class JSONStyleFields : public JSONScriptFields
{
protected:
    void SetUp() override
    {
        JSONScriptFields::SetUp();
        // The module pointer refers to a member of this fixture, so TearDown has to remove it
        // before the fixture is destroyed.
        SetIIMGUI(&imgui);
    }
    void TearDown() override
    {
        SetIIMGUI(nullptr);
        JSONScriptFields::TearDown();
    }
    // Goes through the script constructor, after which Native can reach the engine style behind
    // the object.
    static ZazavEngine::GUIStyle* NewStyle()
    {
        return reinterpret_cast<ZazavEngine::GUIStyle*>(ScriptingObjectNewAndConstruct(GetGUIStyleScriptingClass()));
    }
    test_support::FakeIMGUI imgui;
};

TEST_F(JSONStyleFields, StylesAndOffsetsReadIntoNewDefaultsAndWakeAfterEachRead)
{
    StyleHolder* h = NewAs<StyleHolder>("StyleHolder");
    ZazavEngine::GUIStyle* kept = NewStyle();
    // None of these old values may survive. The text omits the font size and rich text flag, and
    // they must return to a new style's 0 and true, because a style starts over from defaults on
    // each read instead of keeping its absent members as a plain nested struct does.
    Native(kept).name = "old";
    Native(kept).fontSize = 99;
    Native(kept).richText = false;
    h->style = kept;
    // This field is missing from the text, so its 3 must outlast the reset of the styles around
    // it.
    h->after = 3;
    // The fake module's counter is cumulative, so only differences from this value are compared.
    int64_t before = test_support::FakeIMGUIAfterDeserializeCalls();
    ReadInto(Obj(h), "StyleHolder",
             "{\"style\":{\"m_Name\":\"b\",\"m_Hover\":{\"m_Background\":{\"instanceID\":5},"
             "\"m_TextColor\":{\"r\":1}},\"m_Padding\":{\"m_Left\":1,\"m_Bottom\":4},\"m_Font\":{\"instanceID\":8}},"
             "\"offset\":{\"m_Top\":3},\"styles\":[{\"m_Name\":\"x\"},{}],\"offsets\":[{\"m_Left\":7}]}");
    // Into the field's own object; absent members take a new style's values.
    ASSERT_EQ(h->style, kept);
    const ::GUIStyle& n = Native(kept);
    EXPECT_EQ(n.name, "b");
    EXPECT_EQ(n.fontSize, 0);
    EXPECT_TRUE(n.richText);
    EXPECT_TRUE(n.stretchWidth);
    // The hover state is index 1, and the instance ID in its background reference is stored as a
    // plain number.
    EXPECT_EQ(n.states[1].background, 5);
    // The text gives only r; green, blue and the alpha of 1 come from the new style's default
    // colour.
    EXPECT_EQ(n.states[1].textColor, ColorRGBAf(1, 0, 0, 1));
    // The order is left, right, top, bottom, so m_Left 1 and m_Bottom 4 fill the two ends.
    EXPECT_EQ(n.padding, (::RectOffset{1, 0, 0, 4}));
    EXPECT_EQ(n.font, 8);
    ASSERT_NE(h->offset, nullptr);
    EXPECT_EQ(Native(h->offset), (::RectOffset{0, 0, 3, 0}));
    ASSERT_EQ(h->styles.Length(), 2);
    EXPECT_EQ(Native(h->styles[0]).name, "x");
    EXPECT_EQ(Native(h->styles[1]).name, "");
    ASSERT_EQ(h->offsets.Length(), 1);
    EXPECT_EQ(Native(h->offsets[0]), (::RectOffset{7, 0, 0, 0}));
    EXPECT_EQ(h->after, 3);
    // The single style and each element wake once, after their read.
    EXPECT_EQ(kept->m_AfterDeserializeCalls, 1);
    EXPECT_EQ(h->styles[0]->m_AfterDeserializeCalls, 1);
    EXPECT_EQ(h->styles[1]->m_AfterDeserializeCalls, 1);
    // One call comes from the single style and two from the array; the offsets add none.
    EXPECT_EQ(test_support::FakeIMGUIAfterDeserializeCalls() - before, 3);

    // Absent members wake nothing and change nothing; a number where the
    // array belongs empties it.
    LogCapture log;
    before = test_support::FakeIMGUIAfterDeserializeCalls();
    ReadInto(Obj(h), "StyleHolder", "{\"styles\":5}");
    EXPECT_EQ(test_support::FakeIMGUIAfterDeserializeCalls() - before, 0);
    EXPECT_EQ(log.Count("Unexpected node type."), 1u);
    // The array is emptied after the logged error, while the style and the offsets, absent from
    // this text, stay as the first read left them.
    EXPECT_EQ(h->styles.Length(), 0);
    EXPECT_EQ(Native(h->style).name, "b");
    EXPECT_EQ(h->offsets.Length(), 1);
}

TEST_F(JSONStyleFields, StylesWrittenReadBackToTheSameText)
{
    // Each part sets only a few members, so most of what is written below comes from defaults.
    StyleHolder* h = FromJson<StyleHolder>(
        "StyleHolder", "{\"style\":{\"m_Name\":\"s\",\"m_OnFocused\":{\"m_TextColor\":{\"b\":0.5}},\"m_FixedWidth\":3},"
                       "\"offset\":{\"m_Right\":2},\"styles\":[{}],\"offsets\":[],\"after\":4}");
    ASSERT_NE(h, nullptr);
    std::string text = ToJson(Obj(h), "StyleHolder");
    // Position 0 fixes the start of the output. The normal state is written with its default
    // background although the text never mentioned it, so the second read finds it spelled out.
    EXPECT_EQ(text.find("{\"style\":{\"m_Name\":\"s\",\"m_Normal\":{\"m_Background\":{\"instanceID\":0}"), 0u) << text;
    EXPECT_NE(text.find("\"m_RichText\":true"), std::string::npos);
    EXPECT_NE(text.find("\"offset\":{\"m_Left\":0,\"m_Right\":2,\"m_Top\":0,\"m_Bottom\":0}"), std::string::npos);
    EXPECT_NE(text.find("\"offsets\":[],\"after\":4}"), std::string::npos) << text;
    StyleHolder* back = FromJson<StyleHolder>("StyleHolder", text);
    ASSERT_NE(back, nullptr);
    // The second object started from defaults of its own, so equal texts show that the first text
    // carried every written value across.
    EXPECT_EQ(ToJson(Obj(back), "StyleHolder"), text);
}
} // namespace
