#pragma once
// The binary shape data of an action set (the hit-box shapes of a
// character's clips), one ActionShapeData with no header and no trailer:
// origin, bounds, the shape names, then the tracks, each a name and its
// frames, each frame an offset and its boxes. Little-endian; counts and
// string lengths are 16-bit; strings one byte per character; a fixed-point
// vector is three raw int32. Reading sizes every array to the count read; a
// frame with no boxes keeps a null box array (nullopt). Truncated data
// raises the binary reader's error. The writer exists for the tools.
#include <cstdint>
#include <optional>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game
{

class GameBinaryWriter;
class GameBinaryReader;

struct FixedBox
{
    FixedVector3 a;
    FixedVector3 b;

    static void Write(const FixedBox& box, GameBinaryWriter& writer);
    static void Read(FixedBox& box, GameBinaryReader& reader);
};

// One of the data's shape names.
using ShapeName = Text;

struct ShapeFrame
{
    FixedVector3 Offset;
    std::optional<std::vector<FixedBox>> Boxes;
};

struct ShapeTrack
{
    Text Name;
    std::vector<ShapeFrame> Frames;
};

class ActionShapeData
{
public:
    FixedVector3 Origin;
    FixedBox Bounds;
    std::vector<ShapeName> Names;
    std::vector<ShapeTrack> Tracks;

    void Read(GameBinaryReader& reader);
    // An array above 65535 elements raises the overflow error before
    // anything of it is written.
    void Write(GameBinaryWriter& writer) const;

    // The bytes of a whole file.
    static ActionShapeData FromBytes(const uint8_t* bytes, size_t size);
    std::vector<uint8_t> ToBytes() const;
};

} // namespace zz::game
