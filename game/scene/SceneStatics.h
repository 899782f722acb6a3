#pragma once
// The scene layer's static state in a battle: the button trackers' previous
// words and, last of the snapshot, the gauge pool; and the life-cycle hooks
// that reset the gauge handles when a battle world starts and tell and
// clear the trackers when it is torn down.
namespace zz::game
{
class GameBinaryWriter;
class GameBinaryReader;

struct SceneStatics
{
    // Each tracker's previous word in registry order, then the 96-byte pool.
    static void Write(GameBinaryWriter& writer);
    static void Read(GameBinaryReader& reader);
    // Adds the hooks to the object table once (again after a table reset).
    static void InstallHooks();
};
} // namespace zz::game
