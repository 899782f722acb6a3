// The maths value types through every backend: byte-identical round trips
// through the plain and the byte-swapped reader, and the converting reads
// that positions, rotations and scales rely on.

#include <gtest/gtest.h>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "tests/Runtime/Serialize/SerializeTestTypes.h"

namespace
{
// Compares rewritten bytes instead of values, so T needs no equality operator, only a default
// state and a Transfer. Each reader starts from its own fresh T, which keeps one reader's result
// from hiding another's failure.
template <class T>
void ExpectRoundTrips(T& original)
{
    dynamic_array<uint8_t> bytes = WriteToBytes(original);
    T plain{};
    EXPECT_EQ(ReadFromBytes<StreamReadTransfer>(plain, bytes), bytes.size());
    dynamic_array<uint8_t> again = WriteToBytes(plain);
    // Equal sizes are required first, since memcmp below reads bytes.size() bytes from both
    // buffers.
    ASSERT_EQ(again.size(), bytes.size()) << T::GetTypeString();
    EXPECT_EQ(0, std::memcmp(again.data(), bytes.data(), bytes.size())) << T::GetTypeString();

    TypeTree tree;
    BuildTree(original, tree);
    dynamic_array<uint8_t> swapped = SwapStreamByTree(tree, bytes);
    T fromSwapped{};
    EXPECT_EQ(ReadFromBytes<SwappedStreamReadTransfer>(fromSwapped, swapped), swapped.size());
    dynamic_array<uint8_t> third = WriteToBytes(fromSwapped);
    ASSERT_EQ(third.size(), bytes.size());
    EXPECT_EQ(0, std::memcmp(third.data(), bytes.data(), bytes.size())) << T::GetTypeString();

    T converted{};
    MemoryCacheReader source(swapped);
    // Gets the swapped stream together with the tree of the original, so the fields are found by
    // name and swapped as they are read.
    ConvertingReadTransfer transfer(source, 0, swapped.size(), tree.Root(), kSwapEndianess);
    transfer.TransferRoot(converted, T::GetTypeString());
    transfer.End();
    dynamic_array<uint8_t> fourth = WriteToBytes(converted);
    ASSERT_EQ(fourth.size(), bytes.size());
    EXPECT_EQ(0, std::memcmp(fourth.data(), bytes.data(), bytes.size())) << T::GetTypeString();
}
} // namespace

TEST(MathTransfer, EveryValueTypeRoundTrips)
{
    Vector2f v2(1.5f, -2.0f);
    Vector3f v3(1, 2, 3);
    Vector4f v4(1, 2, 3, 4);
    Quaternionf q(0.1f, 0.2f, 0.3f, 0.9f);
    ColorRGBAf color(0.1f, 0.2f, 0.3f, 0.4f);
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = float(i) * 1.25f;
    AABB box(Vector3f(1, 2, 3), Vector3f(4, 5, 6));
    SphericalHarmonicsL2 sh;
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = float(i) - 3.5f;
    AnimationCurve curve;
    for (int i = 0; i < 5; ++i)
    {
        Keyframe k;
        k.time = float(i);
        // The keys run from (0, 0) to (4, 16), with slopes of opposite sign so that exchanging
        // them would show.
        k.value = float(i * i);
        k.inSlope = 0.5f;
        k.outSlope = -0.5f;
        curve.AddKey(k);
    }
    Gradient gradient;
    GradientColorKey keys[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    gradient.SetColorKeys(keys, 2);

    ExpectRoundTrips(v2);
    ExpectRoundTrips(v3);
    ExpectRoundTrips(v4);
    ExpectRoundTrips(q);
    ExpectRoundTrips(color);
    ExpectRoundTrips(m);
    ExpectRoundTrips(box);
    ExpectRoundTrips(sh);
    ExpectRoundTrips(curve);
    ExpectRoundTrips(gradient);
}

TEST(MathTransfer, ConvertingReadsByNameKeepAbsentFields)
{
    // A stored rotation with only "w" and "x", in the other byte order.
    TypeTree tree;
    tree.SetTypeName(tree.Root(), "Quaternionf");
    tree.SetName(tree.Root(), "Base");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Stores w before x and leaves out y and z, so a reader that went by position instead of name
    // would fill the wrong members.
    for (auto [name, value] : {std::pair<const char*, float>{"w", 0.5f}, {"x", -0.25f}})
    {
        TypeTreeIterator f = tree.AddChild(tree.Root());
        tree.SetTypeName(f, "float");
        tree.SetName(f, name);
        f.Node().byteSize = 4;
        uint8_t b[4];
        std::memcpy(b, &value, 4);
        // Pushing from the last byte to the first reverses the host's order: on a little-endian
        // machine 0.5f, 0x3F000000, is stored as 3F 00 00 00. The stream ends up with w at 0 and x
        // at 4.
        for (int i = 3; i >= 0; --i)
            bytes.push_back(b[i]);
    }
    // Each member starts with its own value, so one that was not read can be recognised: y and z
    // must still be 8 and 7.
    Quaternionf q(9, 8, 7, 6);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), kSwapEndianess);
    transfer.TransferRoot(q, "Quaternionf");
    transfer.End();
    EXPECT_EQ(q.x, -0.25f);
    EXPECT_EQ(q.y, 8.0f);
    EXPECT_EQ(q.z, 7.0f);
    EXPECT_EQ(q.w, 0.5f);

    Vector3f v(1, 2, 3);
    // Only the root's type name changes; the eight bytes and both children are reused. Vector3f
    // has no w, so that stored field has to be passed over to reach x at offset 4.
    tree.SetTypeName(tree.Root(), "Vector3f");
    MemoryCacheReader source2(bytes);
    ConvertingReadTransfer t2(source2, 0, bytes.size(), tree.Root(), kSwapEndianess);
    t2.TransferRoot(v, "Vector3f");
    t2.End();
    EXPECT_EQ(v.x, -0.25f);
    // y and z are not in the tree and keep the values v was built with.
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 3.0f);
}
