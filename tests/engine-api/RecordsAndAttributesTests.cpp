// The small types of the engine image: value records and their native
// forms, attribute classes and their constructors, the resolution text,
// native handle references, the animation types and the internal utilities.

#include <bit>
#include <cstring>

#include "engine-api/Animation.h"
#include "engine-api/Attributes.h"
#include "engine-api/EngineInternal.h"
#include "engine-api/NativeHandleReference.h"
#include "engine-api/Resolution.h"
#include "engine-api/ValueRecords.h"
#include "engine-api/ZazavString.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/engine-api/EngineApiFixture.h"

using namespace engine_api_test;
using namespace ZazavEngine;

namespace TestRecords
{
// A script class with attributed fields, as the attribute constructors of a
// game assembly make them.
class Settings : public script::Object
{
public:
    // Both fields start at 0 and are never read; the tests use them only for the attributes that
    // Register attaches to them.
    float spacing = 0;
    float gap = 0;
    // Note and Other both take one argument but differ in its type. Only Note matches the
    // void(int32_t) of IntCallback, so InternalUtilities binds Note successfully and expects Other
    // to raise.
    static void Note(int32_t) {}
    static void Other(script::String*) {}
};
// Adds nothing to its base. It gives the tests a registered subclass, found by name in the test
// image, whose objects carry the m_Ptr they inherit.
class Handle : public NativeHandleReference
{
};
void Register(script::ImageBuilder& b)
{
    // The engine image is opened before any class is built, because the classes below use its
    // types as attributes and as a parent.
    script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll");
    // Position in this chain matters: an attribute belongs to the item named just before it.
    // RequireComponent comes before any Field and so lands on the class, while the two after
    // "spacing" land on that field. Moving a line changes the counts and indexes checked in
    // AttributeObjectsCarryTheirConstructorArguments. A lambda supplies constructor arguments;
    // without one the attribute gets its default, such as a SpaceAttribute of height 8.
    b.Class<Settings>("TestRecords", "Settings")
        .Attribute<RequireComponent>(
            []() -> script::Object*
            { return RequireComponent::New(script::ClassGetSystemType(script::ClassOf<Settings>())); })
        .Field("spacing", &Settings::spacing)
        .Attribute<SerializeField>()
        .Attribute<SpaceAttribute>()
        .Field("gap", &Settings::gap)
        .Attribute<SpaceAttribute>([]() -> script::Object* { return SpaceAttribute::New(6.0f); })
        .Attribute<FormerlySerializedAsAttribute>([]() -> script::Object*
                                                  { return FormerlySerializedAsAttribute::New("intArgument"); })
        .Method("Note", &Settings::Note)
        .Method("Other", &Settings::Other);
    // The parent is named here as well as in the C++ base list, since the runtime's class record
    // is built from this call.
    b.Class<Handle>("TestRecords", "Handle").Parent<NativeHandleReference>();
    b.Delegate<void(int32_t)>("TestRecords", "IntCallback");
}
} // namespace TestRecords

namespace
{
class RecordsTest : public EngineApiTest
{
protected:
    void SetUp() override
    {
        // SetUp runs before each test, but the initializer of a static local runs once per
        // process, so the registrar is added a single time however many tests follow.
        static bool once = []
        {
            script::AddImageRegistrar("TestRecords.dll", &TestRecords::Register);
            return true;
        }();
        (void)once;
        // The base fixture is set up before the test image is opened, and the registrar has been
        // added by then, so the name "TestRecords.dll" can be resolved.
        EngineApiTest::SetUp();
        image = script::AssemblyOpen(script::DomainGet(), "TestRecords.dll");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // null image.
        ASSERT_NE(image, nullptr);
    }
    // Looked up again for each test by SetUp; the tests find Settings, Handle and IntCallback
    // through it.
    script::Image* image = nullptr;
};
} // namespace

TEST_F(RecordsTest, TheClassesTheEngineLooksUpByNameAreThere)
{
    // EXPECT rather than ASSERT, with the name streamed into the message, lets one run report each
    // missing class instead of stopping at the first.
    for (const char* name :
         {"Keyframe", "HumanBone", "HostData", "HideInInspector", "ImageEffectOpaque", "ImageEffectTransformsToLDR",
          "PreferBinarySerialization", "ZazavException", "SerializeField", "SerializePrivateVariables",
          "UnhandledExceptionHandler", "StackTraceUtility", "StateMachineBehaviour", "SkeletonBone", "Resolution"})
        EXPECT_NE(EngineClass("ZazavEngine", name), nullptr) << name;
    EXPECT_NE(EngineClass("ZazavEngine.Serialization", "FormerlySerializedAsAttribute"), nullptr);
    // The root attribute class comes from the core library, not from the engine image, so the
    // derivation check crosses from one image to the other.
    script::Class* attribute = script::ClassFromName(script::GetCorlib(), "System", "Attribute");
    for (const char* name : {"HideInInspector", "ImageEffectOpaque", "SpaceAttribute", "RequireComponent",
                             "ThreadSafeAttribute", "SharedBetweenAnimatorsAttribute"})
        EXPECT_TRUE(script::ClassDerivesFrom(EngineClass("ZazavEngine", name), attribute)) << name;
    EXPECT_TRUE(script::ClassDerivesFrom(EngineClass("ZazavEngine", "SpaceAttribute"),
                                         EngineClass("ZazavEngine", "PropertyAttribute")));
    EXPECT_TRUE(script::ClassIsValueType(EngineClass("ZazavEngine", "Keyframe")));
    // Sizes count the value alone, without an object header: four floats make 16 bytes and three
    // 32-bit integers make 12. A field added to either record would break these numbers.
    EXPECT_EQ(script::ClassGetValueSize(EngineClass("ZazavEngine", "Keyframe")), 16u);
    EXPECT_EQ(script::ClassGetValueSize(EngineClass("ZazavEngine", "Resolution")), 12u);
}

TEST_F(RecordsTest, KeyframesAndHostDataFlags)
{
    Keyframe k = Keyframe::Make(1.5f, 2.0f);
    EXPECT_EQ(k.get_inTangent(), 0.0f);
    EXPECT_EQ(k.get_outTangent(), 0.0f);
    // The setter drops its argument, so the mode still reads 0 after 3 was stored; Keyframe has no
    // room for it in its 16 bytes.
    k.set_tangentMode(3);
    EXPECT_EQ(k.get_tangentMode(), 0);
    Keyframe full = Keyframe::Make(1, 2, 3, 4);
    EXPECT_EQ(full.get_outTangent(), 4.0f);
    // The two-argument constructor through the runtime, on a zeroed value.
    Keyframe managed = Keyframe::Make(9, 9, 9, 9);
    // The 2 is the argument count, which picks this constructor out from the four-argument one.
    // The target was filled with 9s, so the zero in m_InTangent at the end shows that the
    // constructor writes the tangents too.
    script::Method* ctor = script::ClassGetMethodFromName(script::ClassOf<Keyframe>(), ".ctor", 2);
    float t = 0.25f, v = -1.0f;
    // The runtime call takes the address of each value argument, and the address of the unboxed
    // record as its receiver, so the constructor writes straight into managed.
    void* args[] = {&t, &v};
    script::Object* exception = nullptr;
    script::MethodInvoke(ctor, &managed, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(managed.m_Time, 0.25f);
    EXPECT_EQ(managed.m_InTangent, 0.0f);

    auto* host = NewObject<HostData>();
    // The flags are stored as integers behind bool accessors: setting true writes 1, setting false
    // writes 0, and reading tests for non-zero.
    host->set_useNat(true);
    host->set_passwordProtected(true);
    EXPECT_EQ(host->m_Nat, 1);
    EXPECT_TRUE(host->get_useNat());
    host->m_PasswordProtected = 7; // any non-zero value reads true
    EXPECT_TRUE(host->get_passwordProtected());
    host->set_passwordProtected(false);
    EXPECT_EQ(host->m_PasswordProtected, 0);
    EXPECT_FALSE(host->get_passwordProtected());
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // two lambdas would have different types and the braced list could not be deduced. Both
    // directions must raise, even with a null native record.
    for (auto marshal :
         {+[](HostData* h) { HostDataToNative(*h, nullptr); }, +[](HostData* h) { HostDataFromNative(nullptr, *h); }})
    {
        script::Object* e = Raised([&] { marshal(host); });
        EXPECT_EQ(ClassNameOf(e), "System.Runtime.InteropServices.MarshalDirectiveException");
        EXPECT_EQ(MessageOf(e), "Cannot marshal field 'm_IP' of type 'HostData'.");
    }
}

TEST_F(RecordsTest, BoneTextsMarshalToNewUtf8Strings)
{
    SkeletonBone bone{};
    // The literal is split because a hex escape takes in as many hex digits as follow it. Written
    // in one piece, the f of "fte" would be read as part of \xbc.
    bone.name = script::StringNew("H\xc3\xbc"
                                  "fte");
    bone.parentName = nullptr;
    bone.rotation[3] = 1.0f;
    bone.scale[0] = 2.0f;
    SkeletonBoneNative native{};
    // A text becomes a newly made UTF-8 string held by the native record, a null text becomes a
    // null pointer, and the numbers are copied across.
    SkeletonBoneToNative(bone, native);
    ASSERT_NE(native.name, nullptr);
    EXPECT_STREQ(native.name, "H\xc3\xbc"
                              "fte");
    EXPECT_EQ(native.parentName, nullptr);
    EXPECT_EQ(native.rotation[3], 1.0f);
    EXPECT_EQ(native.scale[0], 2.0f);
    SkeletonBone back{};
    SkeletonBoneFromNative(native, back);
    EXPECT_EQ(Utf8(back.name), "H\xc3\xbc"
                               "fte");
    EXPECT_EQ(back.parentName, nullptr);
    EXPECT_NE(back.name, bone.name); // a new text
    // Cleanup comes after the conversion back, which still reads native.name. It resets the
    // pointers to null and accepts parentName, which was null from the start.
    SkeletonBoneCleanup(native);
    EXPECT_EQ(native.name, nullptr);
    EXPECT_EQ(native.parentName, nullptr);
    // As with the tangent mode of Keyframe, the setter keeps nothing and the getter answers 0.
    bone.set_transformModified(5);
    EXPECT_EQ(bone.get_transformModified(), 0);

    HumanBone human{};
    human.set_boneName(script::StringNew("Hips"));
    human.limit.m_AxisLength = 0.5f;
    HumanBoneNative humanNative{};
    // humanName was never set, so it must arrive as null, while the nested limit record is carried
    // along with the texts.
    HumanBoneToNative(human, humanNative);
    EXPECT_STREQ(humanNative.boneName, "Hips");
    EXPECT_EQ(humanNative.humanName, nullptr);
    EXPECT_EQ(humanNative.limit.m_AxisLength, 0.5f);
    HumanBone humanBack{};
    HumanBoneFromNative(humanNative, humanBack);
    EXPECT_EQ(Utf8(humanBack.get_boneName()), "Hips");
    HumanBoneCleanup(humanNative);
    EXPECT_EQ(humanNative.boneName, nullptr);
}

TEST_F(RecordsTest, AttributeObjectsCarryTheirConstructorArguments)
{
    script::Class* settings = script::ClassFromName(image, "TestRecords", "Settings");
    // The class: a required component naming the class itself, the rest null.
    script::Array* onClass = script::ClassGetAttributeObjects(settings);
    ASSERT_EQ(script::ArrayLength(onClass), 1);
    // The static_cast checks nothing at run time. It relies on the count asserted above and on the
    // order of registration.
    auto* required = static_cast<RequireComponent*>(script::ArrayGetReference(onClass, 0));
    EXPECT_EQ(required->m_Type0, script::ClassGetSystemType(settings));
    EXPECT_EQ(required->m_Type1, nullptr);
    EXPECT_EQ(required->m_Type2, nullptr);

    // spacing: the serialized-field marker and a default space of 8.
    script::Array* onSpacing = script::FieldGetAttributeObjects(script::ClassGetFieldFromName(settings, "spacing"));
    // The array keeps the order of registration: SerializeField at 0, then SpaceAttribute at 1,
    // which the cast below depends on.
    ASSERT_EQ(script::ArrayLength(onSpacing), 2);
    EXPECT_EQ(ClassNameOf(script::ArrayGetReference(onSpacing, 0)), "ZazavEngine.SerializeField");
    EXPECT_EQ(static_cast<SpaceAttribute*>(script::ArrayGetReference(onSpacing, 1))->height, 8.0f);
    // gap: a space of 6 and the old name.
    script::Array* onGap = script::FieldGetAttributeObjects(script::ClassGetFieldFromName(settings, "gap"));
    ASSERT_EQ(script::ArrayLength(onGap), 2);
    EXPECT_EQ(static_cast<SpaceAttribute*>(script::ArrayGetReference(onGap, 0))->height, 6.0f);
    EXPECT_EQ(Utf8(static_cast<FormerlySerializedAsAttribute*>(script::ArrayGetReference(onGap, 1))->get_oldName()),
              "intArgument");
    // Every request makes new objects.
    EXPECT_NE(
        script::ArrayGetReference(script::FieldGetAttributeObjects(script::ClassGetFieldFromName(settings, "gap")), 0),
        script::ArrayGetReference(onGap, 0));

    // The other constructors.
    EXPECT_EQ(SpaceAttribute::New()->height, 8.0f);
    EXPECT_EQ(TextAreaAttribute::New(3, 10)->maxLines, 10);
    auto* alignment = NewObject<LayoutAlignmentAttribute>();
    script::Object* exception = nullptr;
    // The parameterless constructor is run as an explicit step, and the alignment of 1 is read
    // only after it.
    script::ObjectRunConstructor(alignment, &exception);
    EXPECT_EQ(alignment->get_alignment(), 1);
    EXPECT_EQ(
        Utf8(ZazavEngineInternal::ReturnTypeRuleAttribute::New(ZazavEngineInternal::ReturnTypeRules(0))->ToString()),
        "TypeReferencedByFirstArgument");
}

TEST_F(RecordsTest, TheResolutionTextPassesItsNumbersInOrder)
{
    Resolution r{1024, 768, 60};
    EXPECT_EQ(Utf8(r.ToString()), "1024 x 768 @ 60Hz");
    // The boxed copy goes through the runtime's general ToString, so this checks that the call
    // reaches the method of Resolution and not some default text.
    script::Object* boxed = script::Box(script::ClassOf<Resolution>(), &r);
    EXPECT_EQ(Utf8(script::ObjectToString(boxed)), "1024 x 768 @ 60Hz");
    // The formatter takes the numbers by position.
    auto args = script::ArrayOf<script::Object*>::New(3);
    for (int32_t i = 0; i < 3; ++i)
        args[i] = script::Box(script::ClassOf<int32_t>(), &i);
    // The boxed arguments are 0, 1 and 2, so "{2}{0}{1}" picks 2, then 0, then 1. A formatter that
    // ignored the indexes would give "012".
    EXPECT_EQ(Utf8(ZazavString::Format("{2}{0}{1}", args)), "201");
}

TEST_F(RecordsTest, NativeHandleReferencesCompareByHandle)
{
    script::Class* handleClass = script::ClassFromName(image, "TestRecords", "Handle");
    // gone and alsoGone keep the null m_Ptr of a new object, which makes them equal to null and to
    // each other although both objects exist.
    auto* gone = static_cast<NativeHandleReference*>(script::ObjectNewOrRaise(handleClass));
    auto* alsoGone = static_cast<NativeHandleReference*>(script::ObjectNewOrRaise(handleClass));
    auto* live = static_cast<NativeHandleReference*>(script::ObjectNewOrRaise(handleClass));
    auto* same = static_cast<NativeHandleReference*>(script::ObjectNewOrRaise(handleClass));
    // Only the address of this local is used, as a distinct non-null handle value; its content
    // plays no part.
    int native = 0;
    live->m_Ptr = &native;
    same->m_Ptr = &native;
    EXPECT_TRUE(NativeHandleReference::op_Equality(gone, nullptr));
    EXPECT_FALSE(NativeHandleReference::op_Inequality(gone, nullptr));
    EXPECT_TRUE(NativeHandleReference::op_Equality(gone, alsoGone));
    EXPECT_TRUE(NativeHandleReference::op_Equality(live, same)); // two objects, one handle
    EXPECT_FALSE(NativeHandleReference::op_Equality(live, nullptr));
    EXPECT_TRUE(gone->Equals(script::StringNew("x"))); // another type counts as null
    EXPECT_FALSE(live->Equals(script::StringNew("x")));
    EXPECT_TRUE(live->Equals(same));
    // The hash is the handle cut to its low 32 bits: on a 64-bit platform 0x0000000112345678 would
    // give 0x12345678. Objects that share a handle therefore share a hash, as Equals requires.
    EXPECT_EQ(live->GetHashCode(), static_cast<int32_t>(reinterpret_cast<intptr_t>(&native)));
}

TEST_F(RecordsTest, StateMachineCallbacksDoNothing)
{
    auto* behaviour = NewObject<StateMachineBehaviour>();
    script::Class* k = script::ClassOf<StateMachineBehaviour>();
    int callbacks = 0;
    for (int i = 0; i < script::ClassGetMethodCount(k); ++i)
    {
        script::Method* m = script::ClassGetMethod(k, i);
        // Only the first seven characters are compared, so names that begin with "OnStateMachine"
        // pass as well.
        if (std::strncmp(script::MethodGetName(m), "OnState", 7) != 0)
            continue;
        ++callbacks;
        AnimatorStateInfo info{};
        StateMachineBehaviour::Playable playable{};
        int32_t layer = 2;
        // The array has no length of its own, so entries beyond a method's argument count are
        // spare. The order suits the state callbacks: a null reference, the state info, the layer,
        // then the playable.
        void* args[4] = {nullptr, &info, &layer, &playable};
        // The "Machine" callbacks take an integer where the others take the state info, so the
        // integer moves to slot 1 and the playable to slot 2. With the first layout they would be
        // handed pointers to the wrong types.
        if (script::MethodGetArgumentCount(m) <= 3 && std::strstr(script::MethodGetName(m), "Machine"))
            args[1] = &layer, args[2] = &playable;
        script::Object* exception = nullptr;
        script::MethodInvoke(m, behaviour, args, &exception);
        EXPECT_EQ(exception, nullptr) << script::MethodGetName(m);
    }
    // The count guards the loop itself: if the name filter matched nothing, the checks inside
    // would never run and the test would pass without testing a callback.
    EXPECT_EQ(callbacks, 14);
    EXPECT_TRUE(script::ClassDerivesFrom(k, script::ClassOf<ScriptableObject>()));
}

TEST_F(RecordsTest, InternalUtilities)
{
    // Comparing bits avoids float arithmetic, which may treat a denormal as zero when flushing is
    // on. 0x00800000 has exponent field 1 and an empty mantissa, the smallest normal value;
    // 0x00000001 has only the lowest mantissa bit.
    EXPECT_EQ(std::bit_cast<uint32_t>(ZazavEngineInternal::FloatLimits::MinNormal), 0x00800000u);
    EXPECT_EQ(std::bit_cast<uint32_t>(ZazavEngineInternal::FloatLimits::MinDenormal), 0x00000001u);
    EXPECT_TRUE(ZazavEngineInternal::FloatLimits::FlushToZero);
    script::Field* minNormal =
        script::ClassGetFieldFromName(script::ClassOf<ZazavEngineInternal::FloatLimits>(), "MinNormal");
    ASSERT_NE(minNormal, nullptr);
    EXPECT_EQ(*static_cast<float*>(script::FieldGetStaticAddress(minNormal)), 1.17549435e-38f);

    auto* stack = ZazavEngineInternal::ObjectStack::New();
    script::String* a = script::StringNew("a");
    script::String* b = script::StringNew("b");
    // After pushing a and b the count is 2. Pop gives b, Peek shows a without removing it, so the
    // next Pop gives a again, and a further Pop finds the stack empty and raises.
    stack->Push(a);
    stack->Push(b);
    EXPECT_EQ(stack->get_Count(), 2);
    EXPECT_EQ(stack->Pop(), b);
    EXPECT_EQ(stack->Peek(), a);
    EXPECT_EQ(stack->Pop(), a);
    EXPECT_EQ(MessageOf(Raised([&] { stack->Pop(); })), "Stack empty.");

    // Delegates from reflected methods: a misfit raises instead of giving null.
    script::Class* settings = script::ClassFromName(image, "TestRecords", "Settings");
    script::Object* callbackType =
        script::ClassGetSystemType(script::ClassFromName(image, "TestRecords", "IntCallback"));
    script::Method* note = script::ClassGetMethodFromName(settings, "Note", 1);
    script::Delegate* d = ZazavEngineInternal::DelegateUtility::CreateDelegate(note, callbackType);
    ASSERT_NE(d, nullptr);
    // The delegate must lead back to the very method it was made from, so the pointers are
    // compared, not the names.
    EXPECT_EQ(ZazavEngineInternal::DelegateUtility::GetMethod(d), note);
    script::Method* other = script::ClassGetMethodFromName(settings, "Other", 1);
    script::Object* e = Raised([&] { ZazavEngineInternal::DelegateUtility::CreateDelegate(other, callbackType); });
    EXPECT_EQ(ClassNameOf(e), "System.ArgumentException");
    EXPECT_EQ(MessageOf(e), "Error binding to target method.");
    EXPECT_EQ(ClassNameOf(Raised([] { ZazavEngineInternal::DelegateUtility::GetMethod(nullptr); })),
              "System.NullReferenceException");
}
