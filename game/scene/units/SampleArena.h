#pragma once
// The sample arena of level0 as the data tool writes it and the suites
// rebuild it: six spawn points (sorted by name: the two primaries, then side
// 0's reserves, then side 1's), one walk floor whose top is y = 0 and one
// ledge box that is not walkable, all in world units (the fixed-point type
// holds hundredths). Plain data: the tool includes it without the game.
#include <cstdint>

namespace zz::game::sample_arena
{
struct Point
{
    const char* name;
    float x, y, z;
    // 1 faces right (+x), 0 left.
    int32_t facing;
};

inline constexpr Point kSpawnPoints[6] = {
    {"SpawnPoint0", -3.0f, 0.0f, 0.0f, 1},  {"SpawnPoint1", 3.0f, 0.0f, 0.0f, 0},
    {"SpawnPoint2", -6.0f, 0.0f, -2.0f, 1}, {"SpawnPoint3", -6.0f, 0.0f, 2.0f, 1},
    {"SpawnPoint4", 6.0f, 0.0f, -2.0f, 0},  {"SpawnPoint5", 6.0f, 0.0f, 2.0f, 0},
};

struct Box
{
    const char* name;
    float centre[3];
    float size[3];
    // Tagged as a walk surface (else the set-up keeps it among the others).
    bool walk;
};

inline constexpr Box kSurfaces[2] = {
    {"ArenaFloor", {0.0f, -0.5f, 0.0f}, {24.0f, 1.0f, 10.0f}, true},
    {"ArenaLedge", {0.0f, 1.0f, 8.0f}, {6.0f, 2.0f, 2.0f}, false},
};

// The engine layer of the surface objects; its name is the set-up's
// surface layer (and tag) name.
inline constexpr int32_t kSurfaceLayer = 12;
inline constexpr const char* kSurfaceLayerName = "ArenaSurface";

// The set-up's camera views, by name, and the object the battle's set-up
// behaviour sits on.
inline constexpr const char* kCameraViewNames[2] = {"BattleView", "OverviewView"};
inline constexpr const char* kSetUpObjectName = "BattleSetUp";
inline constexpr const char* kArenaObjectName = "Arena";
// The arena drawn: the model bundle "models/<this>" with its ground (the
// walk floor's top) and a bound post at each of the game root's edges.
inline constexpr const char* kArenaModelName = "ArenaSample";
inline constexpr const char* kArenaBoundNames[2] = {"LeftBound", "RightBound"};
} // namespace zz::game::sample_arena
