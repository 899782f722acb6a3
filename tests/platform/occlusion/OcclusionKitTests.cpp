// The occlusion kit: tome bytes are checked before use, visibility flows
// through open portals only, and every query stays conservative.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/occlusion/OcclusionKit.h"

using namespace occlusion_kit;

namespace
{
// Only x varies; y and z always run from -10 to 10. The tests also use it for thin probe boxes,
// such as Room(21, 22) inside the third room.
Box Room(float x0, float x1)
{
    return Box{{x0, -10, -10}, {x1, 10, 10}};
}

// Three rooms in a row, portals 0 (rooms 0-1) and 1 (rooms 1-2), one object
// per room.
TomeBuilder& ThreeRooms()
{
    // Static, so the returned reference outlives the call. Each call resets and refills the same
    // builder, so a reference from an earlier call shows the new contents.
    static TomeBuilder b;
    b = TomeBuilder();
    for (int i = 0; i < 3; ++i)
    {
        b.cells[i] = Room(10.0f * float(i), 10.0f * float(i + 1));
        // Object i sits in the middle of room i: object 1 spans x 14 to 16 and carries user id
        // 101.
        b.objects[i] = {uint32_t(100 + i), Box{{10.0f * float(i) + 4, -1, -1}, {10.0f * float(i) + 6, 1, 1}}};
    }
    b.cellCount = 3;
    b.objectCount = 3;
    // User id, the two cells it joins, then its box. The box runs from x 9 to 11, across the wall
    // at x 10.
    b.portals[0] = {200, 0, 1, Box{{9, -1, -1}, {11, 1, 1}}};
    b.portals[1] = {201, 1, 2, Box{{19, -1, -1}, {21, 1, 1}}};
    b.portalCount = 2;
    return b;
}

// Also checks that Write fills exactly the number of bytes that Size promised.
std::vector<uint8_t> Bytes(const TomeBuilder& b)
{
    std::vector<uint8_t> out(b.Size());
    EXPECT_EQ(b.Write(out.data(), out.size()), out.size());
    return out;
}

// Gives the visible objects for a camera at x on the axis, with no clipping planes. The results
// are object indexes (0 to 2), not user ids (100 to 102).
std::vector<int32_t> Visible(const Tome* tome, const uint8_t* gates, float x)
{
    OcclusionBuffer buffer;
    float position[3] = {x, 0, 0};
    EXPECT_EQ(QueryPortalVisibility(tome, gates, position, nullptr, 0, buffer), kQueryOk);
    int32_t out[8];
    int n = QueryStaticObjects(buffer, 0, 3, out, 8);
    return std::vector<int32_t>(out, out + n);
}
} // namespace

TEST(OcclusionKit, TomesRoundTripAndKeepTheirBytes)
{
    std::vector<uint8_t> bytes = Bytes(ThreeRooms());
    TomeStatus status;
    Tome* tome = LoadTome(bytes.data(), bytes.size(), &status);
    ASSERT_NE(tome, nullptr);
    EXPECT_EQ(status, kTomeLoaded);
    EXPECT_EQ(GetObjectCount(tome), 3);
    EXPECT_EQ(GetObjectUserID(tome, 2), 102u);
    EXPECT_EQ(GetPortalUserID(tome, 1), 201u);
    // Index 3 is one past the last object, and the answer is all ones instead of a read beyond the
    // table.
    EXPECT_EQ(GetObjectUserID(tome, 3), 0xffffffffu);
    ASSERT_EQ(GetTomeSize(tome), bytes.size());
    EXPECT_EQ(std::memcmp(GetTomeData(tome), bytes.data(), bytes.size()), 0);
    ReleaseTome(tome);
}

TEST(OcclusionKit, BadBytesAreRefused)
{
    std::vector<uint8_t> good = Bytes(ThreeRooms());
    struct Case
    {
        const char* what;
        size_t offset;
        uint8_t value;
        size_t size;
        TomeStatus status;
    };
    // Each case changes one byte of a good tome or shortens it. The portal offset is 24 + 72 + 84
    // + 8 = 188, and the 7 written there is beyond the last cell, 2.
    const Case cases[] = {
        {"magic", 0, 'X', good.size(), kTomeInvalid},
        {"old version", 4, 1, good.size(), kTomeDeprecated},
        {"unknown version", 4, 9, good.size(), kTomeInvalid},
        {"object count past the bytes", 12, 200, good.size(), kTomeInvalid},
        {"truncated", 0, 'Z', good.size() - 1, kTomeInvalid},
        // Portal 0's second cell (offset: header, 3 cells, 3 objects, user id, cell a).
        {"portal cell out of range", 24 + 3 * 24 + 3 * 28 + 8, 7, good.size(), kTomeInvalid},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        bytes[c.offset] = c.value;
        // Starts as loaded, so a refusal has to write the status itself.
        TomeStatus status = kTomeLoaded;
        EXPECT_EQ(LoadTome(bytes.data(), c.size, &status), nullptr) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
    EXPECT_EQ(LoadTome(nullptr, 0, nullptr), nullptr);
}

TEST(OcclusionKit, ObjectsAreHiddenOnlyBehindClosedPortals)
{
    std::vector<uint8_t> bytes = Bytes(ThreeRooms());
    Tome* tome = LoadTome(bytes.data(), bytes.size(), nullptr);
    std::vector<uint8_t> gates(GetGateStateSize(tome));
    // Initial gates are all open, so the first query reaches all three rooms.
    InitGateStates(tome, gates.data());
    EXPECT_EQ(Visible(tome, gates.data(), 5), (std::vector<int32_t>{0, 1, 2}));
    SetGate(gates.data(), 1, false);
    EXPECT_EQ(Visible(tome, gates.data(), 5), (std::vector<int32_t>{0, 1}));
    // The closed portal 1 cuts both ways: from room 2 it hides rooms 0 and 1.
    EXPECT_EQ(Visible(tome, gates.data(), 25), (std::vector<int32_t>{2}));
    SetGate(gates.data(), 0, false);
    EXPECT_EQ(Visible(tome, gates.data(), 15), (std::vector<int32_t>{1}));
    // Without gate states every portal counts as open, although both were closed in gates.
    EXPECT_EQ(Visible(tome, nullptr, 15), (std::vector<int32_t>{0, 1, 2}));

    // Outside every cell: the camera is not placed and nothing is hidden.
    OcclusionBuffer buffer;
    float outside[3] = {-5, 0, 0};
    EXPECT_EQ(QueryPortalVisibility(tome, gates.data(), outside, nullptr, 0, buffer), kQueryCameraOutsideData);
    EXPECT_TRUE(IsBoxVisible(buffer, Room(20, 30)));

    // A box spanning a visible and a hidden room, or outside all rooms, is seen.
    float inside[3] = {5, 0, 0};
    // Both gates are still closed, so from x 5 only room 0 is visible. The box from 8 to 12
    // touches it and is seen; the one from 12 to 13 does not.
    QueryPortalVisibility(tome, gates.data(), inside, nullptr, 0, buffer);
    EXPECT_FALSE(IsBoxVisible(buffer, Box{{12, 0, 0}, {13, 1, 1}}));
    EXPECT_TRUE(IsBoxVisible(buffer, Box{{8, 0, 0}, {12, 1, 1}}));
    EXPECT_TRUE(IsBoxVisible(buffer, Box{{50, 0, 0}, {51, 1, 1}}));
    // Planes narrow it further.
    PlaneEquation leftHalf{-1, 0, 0, 3}; // x <= 3
    // Null gates open all the rooms, leaving the plane alone to hide the box. Its nearest edge, x
    // 4, gives -4 + 3 = -1, which is outside.
    QueryPortalVisibility(tome, nullptr, inside, &leftHalf, 1, buffer);
    EXPECT_FALSE(IsBoxVisible(buffer, Box{{4, 0, 0}, {6, 1, 1}}));
    ReleaseTome(tome);
}

TEST(OcclusionKit, MergedBuffersSeeWhatEitherSaw)
{
    std::vector<uint8_t> bytes = Bytes(ThreeRooms());
    Tome* tome = LoadTome(bytes.data(), bytes.size(), nullptr);
    // Zeroed gate states mean every portal is closed, so each camera sees just its own room.
    std::vector<uint8_t> gates(GetGateStateSize(tome), 0);
    OcclusionBuffer a, b;
    float left[3] = {5, 0, 0}, right[3] = {25, 0, 0};
    QueryPortalVisibility(tome, gates.data(), left, nullptr, 0, a);
    QueryPortalVisibility(tome, gates.data(), right, nullptr, 0, b);
    EXPECT_FALSE(IsBoxVisible(a, Room(21, 22)));
    // The result goes into the first buffer. It now covers rooms 0 and 2, while room 1, seen from
    // neither camera, stays hidden.
    MergeBuffers(a, b);
    EXPECT_TRUE(IsBoxVisible(a, Room(21, 22)));
    EXPECT_FALSE(IsBoxVisible(a, Room(12, 13)));
    ReleaseTome(tome);
}
