// SetPropertyUtility: a value equal to the stored one is not stored and
// reports no change; NaN colour components always count as a change.

#include <cmath>

#include "engine-api/Material.h"
#include "engine-api/UI/SetPropertyUtility.h"
#include "tests/engine-api/UI/UIFixture.h"

namespace
{
using ZazavEngine::Color;
using ZazavEngine::UI::SetPropertyUtility;

class SetPropertyTest : public ui_test::UITest
{
};
} // namespace

TEST_F(SetPropertyTest, ColoursStructsAndReferences)
{
    struct Case
    {
        Color stored, value;
        bool changed;
    } cases[] = {
        {{1, 0, 0, 1}, {1, 0, 0, 1}, false},
        {{1, 0, 0, 1}, {1, 0, 0, 0.5f}, true},
        {{0, 0, 0, 1}, {-0.0f, 0, 0, 1}, false},
        {{NAN, 0, 0, 1}, {NAN, 0, 0, 1}, true},
    };
    for (const Case& c : cases)
    {
        Color stored = c.stored;
        EXPECT_EQ(SetPropertyUtility::SetColor(stored, c.value), c.changed) << c.value.a;
        EXPECT_EQ(stored.a, c.value.a);
    }

    int32_t n = 3;
    EXPECT_FALSE(SetPropertyUtility::SetStruct(n, 3));
    EXPECT_TRUE(SetPropertyUtility::SetStruct(n, 4));
    EXPECT_EQ(n, 4);

    // References: null to null is no change; a destroyed stored object is
    // asked for equality, and equals null.
    auto* m = NewObject<ZazavEngine::Material>();
    m->m_NativePtr = this;
    ZazavEngine::Material* field = nullptr;
    EXPECT_FALSE(SetPropertyUtility::SetClass(field, static_cast<ZazavEngine::Material*>(nullptr)));
    EXPECT_TRUE(SetPropertyUtility::SetClass(field, m));
    EXPECT_FALSE(SetPropertyUtility::SetClass(field, m));
    m->m_NativePtr = nullptr;
    EXPECT_FALSE(SetPropertyUtility::SetClass(field, static_cast<ZazavEngine::Material*>(nullptr)));
    m->m_NativePtr = this;
    EXPECT_TRUE(SetPropertyUtility::SetClass(field, static_cast<ZazavEngine::Material*>(nullptr)));
    EXPECT_EQ(field, nullptr);
}
