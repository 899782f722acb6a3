/*
 * Covers several small helpers that do not depend on each other: matrix kernels, the Metal plugin
 * table, UTF16String and the user settings. The matrix tests compare results bit for bit with a
 * reference, including calls where the output overlaps an input. The string test follows who owns
 * the characters, and the settings test works in its own temporary sandbox directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Utilities/MatrixKernels.h"
#include "Runtime/Utilities/MetalPluginInterface.h"
#include "Runtime/Utilities/UTF16String.h"
#include "Runtime/Utilities/UserSettings.h"
#include "Runtime/Utilities/PluginInterfaceRegistry.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"

namespace
{
typedef Matrix4x4f M;

M Random(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    M r;
    for (float& f : r.m_Data)
        f = d(rng);
    return r;
}
} // namespace

TEST(MatrixKernels, TransposeAndCopy)
{
    std::mt19937 rng(3);
    M a = Random(rng), t;
    TransposeMatrix4x4(a, t);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(t.m_Data[c * 4 + r], a.m_Data[r * 4 + c]);
    TransposeMatrix4x4(t, t); // in place
    // Transposing twice must restore the original exactly. 64 is the size of 16 floats in bytes.
    EXPECT_EQ(std::memcmp(t.m_Data, a.m_Data, 64), 0);
    M copy;
    CopyMatrix4x4(a.m_Data, copy.m_Data);
    EXPECT_EQ(std::memcmp(copy.m_Data, a.m_Data, 64), 0);
}

TEST(MatrixKernels, ArraysAndInPlaceBaseProduct)
{
    std::mt19937 rng(5);
    const size_t n = 7;
    M base = Random(rng);
    std::vector<M> a(n), b(n), out(n), expected(n);
    for (size_t i = 0; i < n; ++i)
    {
        a[i] = Random(rng);
        b[i] = Random(rng);
        M ba;
        // The reference multiplies base by a first and the result by b. Float products are not
        // associative, so grouping them as base * (a * b) could differ in the last bits and fail
        // the memcmp.
        MultiplyMatrices4x4(base, a[i], ba);
        MultiplyMatrices4x4(ba, b[i], expected[i]);
    }
    MultiplyMatrixArrayWithBase4x4(base, a.data(), b.data(), out.data(), n);
    EXPECT_EQ(std::memcmp(out.data(), expected.data(), n * 64), 0);
    // out = a: every a[i] is read before out[i] is written.
    MultiplyMatrixArrayWithBase4x4(base, a.data(), b.data(), a.data(), n);
    EXPECT_EQ(std::memcmp(a.data(), expected.data(), n * 64), 0);
    // With count 1 and out = a: base * a[0] * b[0].
    M single = Random(rng), ba, one;
    MultiplyMatrices4x4(base, single, ba);
    MultiplyMatrices4x4(ba, b[0], one);
    MultiplyMatrixArrayWithBase4x4(base, &single, b.data(), &single, 1);
    EXPECT_EQ(std::memcmp(single.m_Data, one.m_Data, 64), 0);

    std::vector<M> prod(n);
    // expected serves as plain input here; the in-place call above overwrote a, not expected. This
    // variant takes no base matrix.
    MultiplyMatrixArray4x4(expected.data(), b.data(), prod.data(), n);
    for (size_t i = 0; i < n; ++i)
    {
        M p;
        MultiplyMatrices4x4(expected[i], b[i], p);
        EXPECT_EQ(std::memcmp(p.m_Data, prod[i].m_Data, 64), 0);
    }
}

TEST(MetalPluginInterface, RegisteredTableAnswersNull)
{
    RegisterMetalPluginInterface();
    void* table = GetPluginInterfaceRegistry()->FindInterface({0x992C8EAEA95811E5ull, 0x9A62C4B5B9876117ull});
    // The registry must return the very same table and not a copy. The assertion also ends the
    // test before a null pointer would be dereferenced below.
    ASSERT_EQ(table, &GetMetalPluginInterface());
    const MetalPluginInterface& t = *static_cast<const MetalPluginInterface*>(table);
    EXPECT_EQ(t.MetalBundle(), nullptr);
    EXPECT_EQ(t.MetalDevice(), nullptr);
    EXPECT_EQ(t.CurrentCommandBuffer(), nullptr);
    EXPECT_EQ(t.CurrentCommandEncoder(), nullptr);
    // There is no current encoder, as the line above shows, and ending it must still be a harmless
    // call.
    t.EndCurrentCommandEncoder();
    // The surface is just the address of an int, so the calls below must answer null even for a
    // non-null argument.
    int surface = 0;
    EXPECT_EQ(t.RenderBufferToSurface(&surface), nullptr);
    EXPECT_EQ(t.TextureFromRenderSurface(&surface), nullptr);
    EXPECT_EQ(t.AATextureFromRenderSurface(&surface), nullptr);
    EXPECT_EQ(t.ResolveTextureFromRenderSurface(&surface), nullptr);
}

TEST(UTF16String, ConversionAndOwnership)
{
    UTF16String empty("", kMemUTF16String);
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_FALSE(empty.owns());

    // "aé€𝄞" : 1-, 2-, 3- and 4-byte sequences.
    UTF16String s("a\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E", kMemUTF16String);
    ASSERT_TRUE(s.owns());
    // The last character lies above U+FFFF and takes the surrogate pair D834 DD1E, so four
    // characters make five units.
    const uint16_t expected[] = {0x61, 0xE9, 0x20AC, 0xD834, 0xDD1E};
    ASSERT_EQ(s.length(), 5u);
    EXPECT_EQ(std::memcmp(s.text(), expected, sizeof(expected)), 0);

    // Malformed: a lone continuation byte, a truncated sequence, an overlong
    // form and an encoded surrogate each become U+FFFD per byte.
    UTF16String bad("\x80x\xE2\x82" "y\xC0\xAFz", kMemUTF16String);
    // Conversion goes on after bad input. 80 gives one replacement, E2 82 two and C0 AF two, which
    // makes eight units with x, y and z.
    const uint16_t badExpected[] = {0xFFFD, 'x', 0xFFFD, 0xFFFD, 'y', 0xFFFD, 0xFFFD, 'z'};
    ASSERT_EQ(bad.length(), 8u);
    EXPECT_EQ(std::memcmp(bad.text(), badExpected, sizeof(badExpected)), 0);

    UTF16String copy(s, kMemString);
    EXPECT_TRUE(copy.owns());
    // A copy of an owning string gets its own buffer, so neither depends on the lifetime of the
    // other.
    EXPECT_NE(copy.text(), s.text());
    EXPECT_EQ(std::memcmp(copy.text(), expected, sizeof(expected)), 0);

    // Borrowing keeps the caller's pointer without copying, so the array has to outlive its use by
    // the string. A null pointer gives length 0 whatever length is passed, and assigning from s
    // makes the string an owner again.
    copy.BorrowCharacters(expected, 5);
    EXPECT_FALSE(copy.owns());
    EXPECT_EQ(copy.text(), expected);
    copy.BorrowCharacters(nullptr, 3);
    EXPECT_EQ(copy.length(), 0u);
    copy = s;
    EXPECT_TRUE(copy.owns());
}

TEST(UserSettings, YesNoAndDefaults)
{
    char pattern[] = "/tmp/zz-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    SetSandboxRoot(pattern);
    // The reload comes after the root is changed, so that the settings are read from the new,
    // empty directory and "flag" starts out unset.
    UserDefaultsReload();

    EXPECT_TRUE(GetBoolSetting("flag", true));
    EXPECT_FALSE(GetBoolSetting("flag", false));
    SetBoolSetting("flag", true);
    EXPECT_EQ(GetStringSetting("flag", ""), "yes");
    EXPECT_TRUE(GetBoolSetting("flag", false));
    SetBoolSetting("flag", false);
    // False is stored as a value of its own. If it were stored by removing the key, the default
    // true would come back.
    EXPECT_FALSE(GetBoolSetting("flag", true));
    // Only the exact text is recognised. "YES" counts as neither true nor false, so both calls
    // return their default.
    SetStringSetting("flag", "YES"); // exact comparison
    EXPECT_FALSE(GetBoolSetting("flag", false));
    EXPECT_TRUE(GetBoolSetting("flag", true));
    // A number is not converted to text, so the string getter returns its default.
    UserDefaultsSetInteger("number", 1);
    EXPECT_EQ(GetStringSetting("number", "dflt"), "dflt");
    EXPECT_TRUE(GetBoolSetting("number", true));

    // The root is reset and the settings are reloaded before the directory is deleted, so later
    // tests do not see values from this one.
    SetSandboxRoot(nullptr);
    UserDefaultsReload();
    std::string command = std::string("rm -rf ") + pattern;
    ASSERT_EQ(std::system(command.c_str()), 0);
}
