// Bounds, BoneWeight, Color, Color32 and CharacterInfo: layouts, the exact
// constants and byte conversions, approximate against exact equality, hashes
// and the glyph corners.

#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine-api/Animation.h"
#include "engine-api/ValueTypes.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/engine-api/MathApiFixture.h"

using namespace math_api_test;
using ZazavEngine::BoneWeight;
using ZazavEngine::Bounds;
using ZazavEngine::CharacterInfo;
using ZazavEngine::Color;
using ZazavEngine::Color32;
using ZazavEngine::Vector3;
using ZazavEngine::Vector4;

namespace
{
class ValueTypesTest : public MathApiTest
{
};

// Delegate classes over a value type's members, in an image of this suite.
void RegisterDelegates(script::ImageBuilder& image)
{
    // VectorSource has the shape of a getter and VectorSink that of a setter, to be bound to
    // get_size and set_size.
    image.Delegate<Vector3()>("ValueTypesTests", "VectorSource");
    image.Delegate<void(Vector3)>("ValueTypesTests", "VectorSink");
}

script::Class* TestDelegateClass(const char* name)
{
    static std::once_flag once;
    // The image has to be registered before AssemblyOpen can find it by name. call_once limits
    // that to the first call, while the opening and the class lookup are repeated each time.
    std::call_once(once, [] { script::AddImageRegistrar("ValueTypesTests.dll", &RegisterDelegates); });
    return script::ClassFromName(script::AssemblyOpen(script::DomainGet(), "ValueTypesTests.dll"), "ValueTypesTests",
                                 name);
}

// The text and error flag of an obsolete attribute, read through its properties.
std::pair<std::string, bool> ObsoleteTextOf(script::Object* attribute)
{
    // Starts from the attribute object's own class, so the check also shows that reflection made a
    // real object whose property getters run.
    script::Class* k = script::ObjectGetClass(attribute);
    script::Object* exception = nullptr;
    script::Object* text = script::MethodInvoke(
        script::PropertyGetGetMethod(script::ClassGetPropertyFromName(k, "Message")), attribute, nullptr, &exception);
    script::Object* error = script::MethodInvoke(
        script::PropertyGetGetMethod(script::ClassGetPropertyFromName(k, "IsError")), attribute, nullptr, &exception);
    // An ASSERT macro needs a function returning void, so this helper records a failure and
    // carries on.
    EXPECT_EQ(exception, nullptr);
    // IsError comes back as a boxed bool, hence the unboxing; a null result counts as false.
    return {Utf8(static_cast<script::String*>(text)), error != nullptr && *static_cast<bool*>(script::Unbox(error))};
}

// Compares the count first and then the names in declaration order, so a reordered, added or
// missing field fails. An ASSERT in here leaves only this helper, and the calling test goes on.
void ExpectFields(script::Class* k, std::initializer_list<const char*> names)
{
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(script::ClassGetFieldCount(k), int(names.size()));
    int i = 0;
    for (const char* name : names)
        EXPECT_STREQ(script::FieldGetName(script::ClassGetField(k, i++)), name);
}
} // namespace

TEST_F(ValueTypesTest, LayoutsAreTheEnginesRecords)
{
    // Bounds is two vectors of 12 bytes, BoneWeight four floats and four 32-bit indices, Color
    // four floats and Color32 four bytes. Extra members or padding would break the build here.
    static_assert(sizeof(Bounds) == 24 && sizeof(BoneWeight) == 32 && sizeof(Color) == 16 && sizeof(Color32) == 4);
    static_assert(std::is_trivially_copyable_v<Bounds> && std::is_trivially_copyable_v<BoneWeight>);
    // The 52 bytes add up as 4 for index, 16 each for the uv and vert rects, and 4 each for width,
    // size, style and flipped.
    static_assert(sizeof(ZazavEngine::CharacterInfoMarshalled) == 52);
    ExpectFields(script::ClassFromName(engine, "ZazavEngine", "Bounds"), {"center", "extents"});
    ExpectFields(script::ClassFromName(engine, "ZazavEngine", "BoneWeight"),
                 {"bone0Weight", "bone1Weight", "bone2Weight", "bone3Weight", "bone0Index", "bone1Index", "bone2Index",
                  "bone3Index"});
    ExpectFields(script::ClassFromName(engine, "ZazavEngine", "Color"), {"r", "g", "b", "a"});
    ExpectFields(script::ClassFromName(engine, "ZazavEngine", "Color32"), {"r", "g", "b", "a"});
}

TEST_F(ValueTypesTest, BoundsCornersAndGrowing)
{
    // The second argument is the full size and is stored halved: 6 in y becomes an extent of 3.
    // The corners follow as centre minus and plus extents, so the minimum x is 1 - 2 = -1 and the
    // maximum z is 3 + 4 = 7.
    Bounds b = Bounds::New({1, 2, 3}, {4, 6, 8});
    EXPECT_EQ(BitsOf(b.extents.y), BitsOf(3.0f));
    EXPECT_EQ(BitsOf(b.get_size().z), BitsOf(8.0f));
    EXPECT_EQ(b.get_min().x, -1.0f);
    EXPECT_EQ(b.get_max().z, 7.0f);

    // A minimum past the maximum: negative extents, nothing reordered.
    Bounds c = b;
    // Setting the minimum keeps the maximum, which is 3 in x. The extent becomes (3 - 10) / 2 =
    // -3.5 and the centre 6.5, so get_max still gives 6.5 - 3.5 = 3.
    c.set_min({10, 2, 3});
    EXPECT_EQ(c.extents.x, -3.5f);
    EXPECT_EQ(c.get_max().x, 3.0f);

    Bounds g = b;
    // The box reaches from (-1, -1, -1) to (3, 5, 7), so the origin changes nothing.
    g.GrowToInclude(Vector3{0, 0, 0}); // inside
    EXPECT_TRUE(Bounds::op_Equality(g, b));
    // Only x lies outside: the maximum moves from 3 to 5, while y sits exactly on the minimum and
    // z is inside.
    g.GrowToInclude(Vector3{5, -1, 3});
    EXPECT_EQ(g.get_max().x, 5.0f);
    EXPECT_EQ(g.get_min().y, -1.0f);
    // This box spans 19 to 21 in x, and its far side becomes the new maximum.
    Bounds o = Bounds::New({20, 0, 0}, {2, 2, 2});
    g.GrowToInclude(o);
    EXPECT_EQ(g.get_max().x, 21.0f);
    // A NaN in the point wins the comparison.
    Bounds n = b;
    n.GrowToInclude(Vector3{std::nanf(""), 0, 0});
    // The centre is worked out from the new corners, so a NaN in a corner shows up here as well.
    EXPECT_TRUE(std::isnan(n.center.x));
}

TEST_F(ValueTypesTest, BoundsEqualityApproximateAgainstExact)
{
    const Bounds a = Bounds::New({1, 2, 3}, {1, 1, 1});
    // About a millionth away from 1: close enough for the operators, but a different float, so
    // Equals says no.
    const Bounds b = Bounds::New({1.000001f, 2, 3}, {1, 1, 1});
    EXPECT_TRUE(Bounds::op_Equality(a, b));
    EXPECT_FALSE(Bounds::op_Inequality(a, b));
    EXPECT_FALSE(a.Equals(Boxed(b)));
    EXPECT_TRUE(a.Equals(Boxed(a)));

    const float nan = std::nanf("");
    const Bounds p = Bounds::New({nan, 0, nan}, {1, 1, 1});
    // Equals treats a NaN as equal to itself, whereas the operator is false even for a value
    // against itself.
    EXPECT_TRUE(p.Equals(Boxed(p)));
    EXPECT_FALSE(Bounds::op_Equality(p, p));
    EXPECT_FALSE(a.Equals(nullptr));
    // The centre's numbers match, but a boxed value of another type is never equal.
    EXPECT_FALSE(a.Equals(Boxed(Vector3{1, 2, 3})));
    // 0 equals -0 exactly.
    const Bounds z = Bounds::New({0, 0, 0}, {1, 1, 1}), nz = Bounds::New({-0.0f, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(z.Equals(Boxed(nz)));

    // The extents' hash is shifted by 2 before the two are combined, so swapping centre and
    // extents generally gives another hash. Shifting as unsigned keeps the bits of a negative hash
    // well defined.
    const int32_t expected = a.center.GetHashCode() ^ int32_t(uint32_t(a.extents.GetHashCode()) << 2);
    EXPECT_EQ(a.GetHashCode(), expected);
    EXPECT_EQ(Utf8(a.ToString()), "Center: (1.0, 2.0, 3.0), Extents: (0.5, 0.5, 0.5)");
}

TEST_F(ValueTypesTest, BoneWeightEqualityAndHash)
{
    // The weights come first and the indices after them, so 1 and 2 are bone0Index and bone1Index.
    const BoneWeight w{0.5f, 0.5f, 0, 0, 1, 2, 0, 0};
    EXPECT_TRUE(w.Equals(Boxed(w)));
    BoneWeight other = w;
    // A single differing index, 3 instead of 2, is enough to break equality.
    other.bone1Index = 3;
    EXPECT_FALSE(w.Equals(Boxed(other)));
    EXPECT_FALSE(w.Equals(Boxed(Vector4{0.5f, 0.5f, 0, 0})));
    EXPECT_FALSE(w.Equals(nullptr));
    BoneWeight n{std::nanf(""), 0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(n.Equals(Boxed(n)));

    // 0x3F800000 is the bit pattern of 1.0f. The first weight is shifted by 5 and the second by 4,
    // so the same weight on another bone hashes differently.
    const BoneWeight a{1, 0, 0, 0, 0, 0, 0, 0}, b{0, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(a.GetHashCode(), int32_t(0x3F800000u << 5));
    EXPECT_EQ(b.GetHashCode(), int32_t(0x3F800000u << 4));
    EXPECT_NE(a.GetHashCode(), b.GetHashCode());
    // With all weights zero only the indices count: 1, 4 << 2 = 16, -8 >> 2 = -2 and -2 >> 1 = -1
    // combine to 16. The right shifts must be signed ones, since filling with zeros would change
    // the result for negative indices.
    const BoneWeight idx{0, 0, 0, 0, 1, 4, -8, -2};
    EXPECT_EQ(idx.GetHashCode(), 1 ^ (4 << 2) ^ (-8 >> 2) ^ (-2 >> 1));
}

TEST_F(ValueTypesTest, BoxedEntryPointsForward)
{
    script::Object* box = Boxed(Bounds::New({0, 0, 0}, {2, 2, 2}));
    const Vector3 size = ZazavEngine::OnBoxed<Bounds, &Bounds::get_size>(box);
    EXPECT_EQ(size.x, 2.0f);
    // The setter has to write into the box and not into a copy: a size of 4 turns the extents from
    // 1 into 2.
    ZazavEngine::OnBoxed<Bounds, &Bounds::set_size>(box, Vector3{4, 4, 4});
    EXPECT_EQ(static_cast<Bounds*>(script::Unbox(box))->extents.x, 2.0f);
    script::Object* wbox = Boxed(BoneWeight{0.25f, 0, 0, 0, 7, 0, 0, 0});
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((ZazavEngine::OnBoxed<BoneWeight, &BoneWeight::get_bone0Index>(wbox)), 7);
}

// The runtime's System.Object members and delegates reach a boxed value's own
// members: 0 and -0 centres are equal by Bounds.Equals, so they are boxed too.
TEST_F(ValueTypesTest, BoxedValuesAnswerThroughTheirOwnMembers)
{
    const Bounds zero = Bounds::New({0, 1, 2}, {2, 2, 2});
    const Bounds negativeZero = Bounds::New({-0.0f, 1, 2}, {2, 2, 2});
    script::Object* a = Boxed(zero);
    script::Object* b = Boxed(negativeZero);
    // The two boxes differ in the sign bit of one zero, so comparing raw bytes would call them
    // unequal. The checks below can pass only if Bounds' own Equals runs.
    ASSERT_NE(std::memcmp(script::Unbox(a), script::Unbox(b), sizeof(Bounds)), 0);
    // Both methods are looked up on System.Object and not on Bounds, so the invocation has to find
    // the override from the boxed target.
    script::Method* objectEquals =
        script::ClassGetMethodFromName(script::ClassFromName(script::GetCorlib(), "System", "Object"), "Equals", 1);
    script::Method* objectHash =
        script::ClassGetMethodFromName(script::ClassFromName(script::GetCorlib(), "System", "Object"), "GetHashCode", 0);
    // A reference argument goes into the array as the object itself.
    void* args[] = {b};
    script::Object* exception = nullptr;
    script::Object* r = script::MethodInvoke(objectEquals, a, args, &exception);
    ASSERT_EQ(exception, nullptr) << MessageOf(exception);
    EXPECT_TRUE(*static_cast<bool*>(script::Unbox(r)));
    EXPECT_TRUE(script::ObjectEquals(b, a));
    EXPECT_FALSE(script::ObjectEquals(a, Boxed(Bounds::New({0, 1, 2}, {2, 2, 4}))));
    // Each hash is compared with that of the same value, not with the other one's; whether 0 and
    // -0 hash alike is left open here.
    for (const Bounds& v : {zero, negativeZero})
    {
        r = script::MethodInvoke(objectHash, Boxed(v), nullptr, &exception);
        EXPECT_EQ(*static_cast<int32_t*>(script::Unbox(r)), v.GetHashCode());
        EXPECT_EQ(Boxed(v)->GetHashCode(), v.GetHashCode());
    }
    EXPECT_EQ(Utf8(a->ToString()), Utf8(zero.ToString()));

    const BoneWeight w{1, 0, 0, 0, 0, 0, 0, 0};
    // The leading numbers agree, but the types of the boxes differ.
    EXPECT_FALSE(script::ObjectEquals(Boxed(w), Boxed(Vector4{1, 0, 0, 0})));
    EXPECT_TRUE(script::ObjectEquals(Boxed(w), Boxed(w)));
    EXPECT_EQ(Boxed(w)->GetHashCode(), w.GetHashCode());
}

TEST_F(ValueTypesTest, DelegatesOverValueTypeMembersRunOnTheBoxedTarget)
{
    script::Class* bounds = script::ClassOf<Bounds>();
    script::Object* box = Boxed(Bounds::New({0, 0, 0}, {2, 4, 6}));
    // Both delegates are bound to the same box, so a resize through one must be seen by the other.
    script::Delegate* size =
        script::DelegateCreate(TestDelegateClass("VectorSource"), box, script::ClassGetMethodFromName(bounds, "get_size", 0));
    script::Delegate* resize =
        script::DelegateCreate(TestDelegateClass("VectorSink"), box, script::ClassGetMethodFromName(bounds, "set_size", 1));
    script::Object* exception = nullptr;
    script::Object* r = script::DelegateInvoke(size, nullptr, &exception);
    ASSERT_EQ(exception, nullptr) << MessageOf(exception);
    EXPECT_EQ(static_cast<Vector3*>(script::Unbox(r))->z, 6.0f);

    // A value-type argument is passed as the address of the value, unlike the object reference in
    // the test above.
    Vector3 bigger{8, 8, 8};
    void* args[] = {&bigger};
    script::DelegateInvoke(resize, args, &exception);
    ASSERT_EQ(exception, nullptr) << MessageOf(exception);
    // Size 8 is stored as extent 4; before the call it was 2 in y.
    EXPECT_EQ(static_cast<Bounds*>(script::Unbox(box))->extents.y, 4.0f) << "the box itself changes";
    EXPECT_EQ(static_cast<Vector3*>(script::Unbox(script::DelegateInvoke(size, nullptr, &exception)))->y, 8.0f);

    // A member found on the box through System.Object runs on the value.
    script::Method* toString =
        script::ClassGetMethodFromName(script::ClassFromName(script::GetCorlib(), "System", "Object"), "ToString", 0);
    // ObjectGetVirtualMethod first turns the System.Object method into the override for the box's
    // class, and that override is then invoked on the box.
    r = script::MethodInvokeOnObject(script::ObjectGetVirtualMethod(box, toString), box, nullptr, &exception);
    ASSERT_EQ(exception, nullptr) << MessageOf(exception);
    EXPECT_EQ(Utf8(static_cast<script::String*>(r)), "Center: (0.0, 0.0, 0.0), Extents: (4.0, 4.0, 4.0)");
}

TEST_F(ValueTypesTest, ColourConstantsAndBytes)
{
    // Yellow is not a plain (1, 1, 0): green is 235/255 and blue 4/255. The bits are compared as
    // well as the decimal values, so a rounded constant would fail.
    const Color y = Color::get_yellow();
    EXPECT_EQ(BitsOf(y.g), BitsOf(235.0f / 255.0f));
    EXPECT_EQ(BitsOf(y.b), BitsOf(4.0f / 255.0f));
    EXPECT_EQ(y.g, 0.92156863f);
    EXPECT_EQ(y.b, 0.015686275f);
    // The form with three arguments fills in an alpha of 1.
    EXPECT_EQ(Color::New(0.1f, 0.2f, 0.3f).a, 1.0f);

    // The conversion clamps to 0..1, multiplies by 255 and drops the fraction: 0.5 gives 127.5 and
    // so 127, 0.999 gives 254.745 and so 254. Values outside the range end at 0 or 255, and NaN
    // gives 0.
    struct
    {
        float in;
        uint8_t byte;
    } toBytes[] = {{0.5f, 127}, {0.999f, 254}, {1.0f, 255}, {-0.3f, 0}, {7.0f, 255}, {std::nanf(""), 0}};
    for (const auto& c : toBytes)
        EXPECT_EQ(Color32::FromColor({c.in, c.in, c.in, c.in}).r, c.byte) << c.in;
    // 127/255 and 128/255 lie on either side of one half, so 0.5 turned into a byte and back comes
    // out as about 0.498.
    EXPECT_EQ(Color32::ToColor({127, 128, 255, 0}).r, 0.49803922f);
    EXPECT_EQ(Color32::ToColor({127, 128, 255, 0}).g, 0.5019608f);
    EXPECT_EQ(Color32::ToColor({127, 128, 255, 0}).b, 1.0f);
    const Color32 half = Color32::FromColor({0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(half.a, 127);

    const Color a{0, 0, 0, 0}, b{1, 1, 1, 1};
    // Lerp clamps its factor: 2 stops at the second colour and -1 at the first.
    EXPECT_TRUE(Color::op_Equality(Color::Lerp(a, b, 2.0f), b));
    EXPECT_TRUE(Color::op_Equality(Color::Lerp(a, b, -1.0f), a));
    const Color c{0.5f, 0.5f, 0.5f, 0.5f}, d{0.500001f, 0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(Color::op_Equality(c, d));
    // The operator accepted this small difference; Equals compares exactly.
    EXPECT_FALSE(c.Equals(Boxed(d)));
    EXPECT_TRUE(c.Equals(Boxed(c)));
    EXPECT_FALSE(c.Equals(Boxed(Vector4{0.5f, 0.5f, 0.5f, 0.5f})));
    // A colour hashes like the Vector4 with the same components although the two are never equal,
    // so a matching hash says nothing about the type.
    EXPECT_EQ(c.GetHashCode(), (Vector4{0.5f, 0.5f, 0.5f, 0.5f}).GetHashCode());
    // Float colours print with three decimals, 0.92156863 as 0.922, while the byte colour prints
    // whole numbers.
    EXPECT_EQ(Utf8(Color::get_yellow().ToString()), "RGBA(1.000, 0.922, 0.016, 1.000)");
    EXPECT_EQ(Utf8(half.ToString()), "RGBA(127, 127, 127, 127)");
}

TEST_F(ValueTypesTest, GlyphCornersAndMarshalledFlag)
{
    CharacterInfo info{};
    info.uv = {0.1f, 0.2f, 0.3f, 0.4f};
    // Position (1.5, -2.5) and size (10.9, 20.2), with fractions chosen to show where the
    // accessors truncate.
    info.vert = {1.5f, -2.5f, 10.9f, 20.2f};
    info.width = 7.9f;
    EXPECT_EQ(info.get_advance(), 7);
    EXPECT_EQ(info.get_minX(), 1);
    // The sum is taken first and truncated after: 1.5 + 10.9 = 12.4 gives 12, where truncating
    // each part would give 11.
    EXPECT_EQ(info.get_maxX(), 12);
    // Truncation goes toward zero, so -2.5 becomes -2 and not -3. The height is added for minY,
    // -2.5 + 20.2 = 17.7, which gives 17 and makes minY the larger of the two here.
    EXPECT_EQ(info.get_maxY(), -2);
    EXPECT_EQ(info.get_minY(), 17);
    // The flag swaps only the bottom-right and top-left corners; the other two are expected to be
    // the same in both rounds.
    for (bool flipped : {false, true})
    {
        info.flipped = flipped;
        const auto bl = info.get_uvBottomLeft(), tr = info.get_uvTopRight();
        EXPECT_EQ(bl.x, 0.1f);
        EXPECT_EQ(bl.y, 0.2f);
        EXPECT_EQ(tr.x, 0.1f + 0.3f);
        const auto br = info.get_uvBottomRight(), tl = info.get_uvTopLeft();
        const auto brU = info.get_uvBottomRightUnflipped(), tlU = info.get_uvTopLeftUnflipped();
        EXPECT_EQ(br.x, flipped ? tlU.x : brU.x);
        EXPECT_EQ(br.y, flipped ? tlU.y : brU.y);
        EXPECT_EQ(tl.x, flipped ? brU.x : tlU.x);
        EXPECT_EQ(tl.y, flipped ? brU.y : tlU.y);
    }
    info.flipped = true;
    ZazavEngine::CharacterInfoMarshalled m = ZazavEngine::MarshalCharacterInfo(info);
    EXPECT_EQ(m.flipped, 1);
    // The low byte of 0x100 is zero, so reading the flag back through a single byte would lose it.
    m.flipped = 0x100; // any non-zero reads back as true
    EXPECT_TRUE(ZazavEngine::UnmarshalCharacterInfo(m).flipped);
    m.flipped = 0;
    EXPECT_FALSE(ZazavEngine::UnmarshalCharacterInfo(m).flipped);
    EXPECT_STREQ(ZazavEngine::kCharacterInfoWidthDeprecated, "CharacterInfo.width is deprecated. Use advance instead.");
}

// What reflection sees: the four old fields are obsolete, the accessors are
// properties the runtime calls on a value.
TEST_F(ValueTypesTest, CharacterInfoOldFieldsAreObsoleteAndAccessorsAreProperties)
{
    script::Class* k = script::ClassFromName(engine, "ZazavEngine", "CharacterInfo");
    ASSERT_NE(k, nullptr);
    script::Class* obsolete = script::ClassFromName(script::GetCorlib(), "System", "ObsoleteAttribute");
    for (const char* name : {"index", "uv", "vert", "width", "size", "style", "flipped"})
    {
        const std::string n = name;
        // index, size and style are in the list to show that the attribute sits on these four
        // fields and not on the whole class.
        const bool old = n == "uv" || n == "vert" || n == "width" || n == "flipped";
        EXPECT_EQ(script::FieldHasAttribute(script::ClassGetFieldFromName(k, name), obsolete), old) << name;
    }
    // The texts, through the attribute objects reflection makes.
    struct Case
    {
        const char* field;
        const char* text;
    };
    for (const Case& c : {
             Case{"uv", "CharacterInfo.uv is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or uvTopLeft instead."},
             Case{"vert", "CharacterInfo.vert is deprecated. Use minX, maxX, minY, maxY instead."},
             Case{"width", "CharacterInfo.width is deprecated. Use advance instead."},
             Case{"flipped", "CharacterInfo.flipped is deprecated. Use uvBottomLeft, uvBottomRight, uvTopRight or "
                             "uvTopLeft instead, which will be correct regardless of orientation."},
         })
    {
        script::ArrayOf<script::Object*> attributes(script::FieldGetAttributeObjects(script::ClassGetFieldFromName(k, c.field)));
        ASSERT_EQ(attributes.Length(), 1) << c.field;
        EXPECT_EQ(script::ObjectGetClass(attributes[0]), obsolete);
        // The false flag means using the field gives a warning; the property checked below carries
        // true, which makes its use an error.
        EXPECT_EQ(ObsoleteTextOf(attributes[0]), std::make_pair(std::string(c.text), false)) << c.field;
    }
    // SkeletonBone's old property is obsolete as an error.
    script::Property* modified =
        script::ClassGetPropertyFromName(script::ClassOf<ZazavEngine::SkeletonBone>(), "transformModified");
    ASSERT_NE(modified, nullptr);
    script::ArrayOf<script::Object*> boneAttributes(script::PropertyGetAttributeObjects(modified));
    ASSERT_EQ(boneAttributes.Length(), 1);
    EXPECT_EQ(ObsoleteTextOf(boneAttributes[0]),
              std::make_pair(std::string("transformModified is no longer used and has been deprecated."), true));

    CharacterInfo info{};
    // Powers of two keep the sums exact. With the flag set the expected corner is x = 0.25 and y =
    // 0.5 + 0.0625 = 0.5625; ignoring the flag would give x = 0.25 + 0.125 = 0.375.
    info.uv = {0.25f, 0.5f, 0.125f, 0.0625f};
    info.flipped = true;
    script::Property* p = script::ClassGetPropertyFromName(k, "uvBottomRight");
    ASSERT_NE(p, nullptr);
    script::Object* exception = nullptr;
    // The getter runs on the address of the plain struct, with no box around it; its Vector2
    // result comes back boxed.
    script::Object* r = script::MethodInvoke(script::PropertyGetGetMethod(p), &info, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    const ZazavEngine::Vector2 corner = *static_cast<ZazavEngine::Vector2*>(script::Unbox(r));
    EXPECT_EQ(corner.x, 0.25f); // flipped: the unflipped top-left
    EXPECT_EQ(corner.y, 0.5f + 0.0625f);
    EXPECT_NE(script::ClassGetPropertyFromName(k, "advance"), nullptr);
}
