/*
 * Checks how an animation curve's property name is turned into a binding and then into reads and
 * writes on a target object. A name is hashed into a GenericBinding, BindValue finds the matching
 * slot and returns its type code, and the get and set calls then work through a BoundCurve that
 * carries the target and the slot index. The renderer tests use a plain struct behind two accessor
 * functions, and the last test fills a table of its own to its limit.
 */
#include "Runtime/Player/GenericPropertyBinding.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/LogCapture.h"

namespace
{
struct FakeRenderer
{
    bool receiveShadows = false;
};

// The binding knows the target only as void*, so these casts are right only while the curve's
// targetObject is a FakeRenderer.
bool GetFake(void* r) { return static_cast<FakeRenderer*>(r)->receiveShadows; }
void SetFake(void* r, bool on) { static_cast<FakeRenderer*>(r)->receiveShadows = on; }

// Each test gets a fresh renderer and binding. The binding comes from a create function and must
// go back through its matching destroy function.
struct RendererBinding : ::testing::Test
{
    RendererBinding() : binding(CreateRendererAnimationBinding({&GetFake, &SetFake})) {}
    ~RendererBinding() override { DestroyRendererAnimationBinding(binding); }

    // Generates, binds and returns the bound curve for the renderer.
    bool Bind(const char* name, bool pptr, BoundCurve& curve, int32_t* typeCode = nullptr)
    {
        GenericBinding b;
        b.isPPtrCurve = pptr;
        if (!binding->GenerateBinding(name, pptr, b))
            return false;
        // A value that is no valid slot, so a successful bind that failed to write the index would
        // show up in the curve.
        uint32_t index = 99;
        const int32_t code = binding->BindValue(&renderer, b, index);
        if (typeCode != nullptr)
            *typeCode = code;
        // On failure the curve stays as the caller passed it, though the type code has already
        // been reported.
        if (code == -1)
            return false;
        curve.targetObject = &renderer;
        curve.customBindingIndex = index;
        return true;
    }

    FakeRenderer renderer;
    GenericPropertyBinding* binding;
};
} // namespace

TEST(GenericPropertyBinding, HashIsZlibCRC32)
{
    // Check values of the standard CRC-32 (zlib's crc32, Python's zlib.crc32).
    EXPECT_EQ(ComputeAttributeNameHash("123456789"), 0xCBF43926u);
    EXPECT_EQ(ComputeAttributeNameHash("m_ReceiveShadows"), 0x976279FFu);
    // CRC-32 inverts its register at the start and at the end, so with no bytes in between the two
    // cancel out to 0.
    EXPECT_EQ(ComputeAttributeNameHash(""), 0u);
}

TEST_F(RendererBinding, ReceiveShadowsCurveAppliesThresholds)
{
    BoundCurve curve;
    int32_t typeCode = 0;
    ASSERT_TRUE(Bind("m_ReceiveShadows", false, curve, &typeCode));
    EXPECT_EQ(typeCode, kReceiveShadowsTypeCode);
    EXPECT_EQ(curve.customBindingIndex, 0u);

    // The magnitude decides and the sign does not: -0.5 switches on while -0.0005 stays off. The
    // cutoff lies between 0.0005 and 0.0011, so tiny curve noise around zero counts as off.
    struct Case
    {
        float value;
        bool on;
    } cases[] = {{0.5f, true}, {0.0005f, false}, {-0.5f, true}, {-0.0005f, false},
                 {0.0f, false}, {0.0011f, true}, {1.0f, true}};
    for (const Case& c : cases)
    {
        // Starting from the opposite state means that a SetFloatValue that wrote nothing would
        // fail the check.
        renderer.receiveShadows = !c.on;
        binding->SetFloatValue(curve, c.value);
        EXPECT_EQ(renderer.receiveShadows, c.on) << c.value;
        EXPECT_EQ(binding->GetFloatValue(curve), c.on ? 1.0f : 0.0f);
    }
}

TEST_F(RendererBinding, RefusesObjectCurvesOtherCaseAndUnknownNames)
{
    BoundCurve curve;
    EXPECT_FALSE(Bind("m_ReceiveShadows", true, curve));
    EXPECT_FALSE(Bind("m_receiveShadows", false, curve));
    EXPECT_FALSE(Bind("m_CastShadows", false, curve));

    // A binding whose attribute matches but is marked as an object reference.
    GenericBinding b;
    // Filled in by hand because GenerateBinding already refuses object curves, and this checks
    // that BindValue refuses them by itself. The index must keep its 7.
    b.attribute = ComputeAttributeNameHash("m_ReceiveShadows");
    b.isPPtrCurve = true;
    uint32_t index = 7;
    EXPECT_EQ(binding->BindValue(&renderer, b, index), -1);
    EXPECT_EQ(index, 7u);

    // GenerateBinding leaves the binding alone when it fails.
    GenericBinding untouched;
    untouched.attribute = 1234;
    EXPECT_FALSE(binding->GenerateBinding("nothing", false, untouched));
    EXPECT_EQ(untouched.attribute, 1234u);

    // No bind in this test succeeded, so the curve is still in its default state; reading it as an
    // object reference gives 0.
    EXPECT_EQ(binding->GetPPtrValue(curve), 0);
    EXPECT_EQ(binding->SerializedPropertyPathToCurveAttribute(&renderer, "x"), nullptr);
}

namespace
{
float ConstGetter(void*, const BoundCurve& bind) { return float(bind.customBindingIndex); }
void NoSetter(void*, float) {}
} // namespace

TEST(GenericPropertyBinding, EmptyTableBindsNothingAndSeventeenthIsRefused)
{
    GenericPropertyBinding binding;
    GenericBinding b;
    b.attribute = ComputeAttributeNameHash("a");
    uint32_t index = 0;
    // Nothing is registered, so a well-formed hash finds no slot. A null target is acceptable here
    // because the test's accessors are never called.
    EXPECT_EQ(binding.BindValue(nullptr, b, index), -1);

    // Property i gets slot i and type code 1000 + i, so the result of a later bind shows which
    // entry was found.
    for (int i = 0; i < GenericPropertyBinding::kMaxProperties; i++)
        EXPECT_TRUE(binding.RegisterProperty(std::string("p").append(std::to_string(i)).c_str(), 1000 + i, &ConstGetter, &NoSetter));

    LogCapture log;
    // The table is full with p0 to p15. A further property is refused with a log message and
    // leaves the count at 16.
    EXPECT_FALSE(binding.RegisterProperty("p16", 2000, &ConstGetter, &NoSetter));
    EXPECT_EQ(binding.GetPropertyCount(), 16u);
    EXPECT_TRUE(log.Contains("cannot register property 'p16'"));

    // The last registered property still binds to its own slot.
    GenericBinding last;
    ASSERT_TRUE(binding.GenerateBinding("p15", false, last));
    // p15 was registered with 1000 + 15 and sits in slot 15, so the full table is searched up to
    // its end.
    EXPECT_EQ(binding.BindValue(nullptr, last, index), 1015);
    EXPECT_EQ(index, 15u);
    GenericBinding refused;
    EXPECT_FALSE(binding.GenerateBinding("p16", false, refused));
}
