/*
 * Turns shape data into its binary form and back. Read and Write walk the same fields in the same
 * order, each array preceded by its 16-bit count, so a change to one has to be mirrored in the
 * other. FromBytes and ToBytes wrap that pair around a memory stream.
 */
#include "game/data/actions/shape/ActionShapeData.h"

#include "game/network/encoding/GameBinary.h"

namespace zz::game
{

void FixedBox::Write(const FixedBox& box, GameBinaryWriter& writer)
{
    FixedVector3::Write(box.a, writer);
    FixedVector3::Write(box.b, writer);
}

void FixedBox::Read(FixedBox& box, GameBinaryReader& reader)
{
    FixedVector3::Read(box.a, reader);
    FixedVector3::Read(box.b, reader);
}

namespace
{
Text ReadName(GameBinaryReader& reader)
{
    Text name;
    reader.ReadString(name);
    return name;
}
} // namespace

void ActionShapeData::Read(GameBinaryReader& reader)
{
    FixedVector3::Read(Origin, reader);
    FixedBox::Read(Bounds, reader);
    std::vector<Text> names(reader.ReadUInt16());
    for (Text& name : names)
        name = ReadName(reader);
    const uint16_t trackCount = reader.ReadUInt16();
    std::vector<ShapeTrack> tracks;
    tracks.reserve(trackCount);
    for (uint16_t t = 0; t < trackCount; ++t)
    {
        ShapeTrack track;
        track.Name = ReadName(reader);
        const uint16_t frameCount = reader.ReadUInt16();
        track.Frames.reserve(frameCount);
        for (uint16_t f = 0; f < frameCount; ++f)
        {
            ShapeFrame frame;
            FixedVector3::Read(frame.Offset, reader);
            // A count of 0 leaves Boxes as nullopt. Write emits 0 for nullopt and for an empty
            // array alike, so an empty array comes back as nullopt.
            if (const uint16_t boxCount = reader.ReadUInt16())
            {
                frame.Boxes.emplace(boxCount);
                for (FixedBox& box : *frame.Boxes)
                    FixedBox::Read(box, reader);
            }
            track.Frames.push_back(std::move(frame));
        }
        tracks.push_back(std::move(track));
    }
    // Names and Tracks are replaced only after everything was read, so an error part-way leaves
    // both as they were; Origin and Bounds have already been overwritten by then.
    Names = std::move(names);
    Tracks = std::move(tracks);
}

void ActionShapeData::Write(GameBinaryWriter& writer) const
{
    FixedVector3::Write(Origin, writer);
    FixedBox::Write(Bounds, writer);
    writer.WriteUInt16(GameBinaryWriter::CheckedCount(Names.size()));
    for (const Text& name : Names)
        writer.WriteString(name);
    writer.WriteUInt16(GameBinaryWriter::CheckedCount(Tracks.size()));
    for (const ShapeTrack& track : Tracks)
    {
        writer.WriteString(track.Name);
        writer.WriteUInt16(GameBinaryWriter::CheckedCount(track.Frames.size()));
        for (const ShapeFrame& frame : track.Frames)
        {
            FixedVector3::Write(frame.Offset, writer);
            const size_t boxes = frame.Boxes ? frame.Boxes->size() : 0;
            writer.WriteUInt16(GameBinaryWriter::CheckedCount(boxes));
            if (frame.Boxes)
                for (const FixedBox& box : *frame.Boxes)
                    FixedBox::Write(box, writer);
        }
    }
}

ActionShapeData ActionShapeData::FromBytes(const uint8_t* bytes, size_t size)
{
    // The stream gets its own copy of the bytes, so the caller's buffer is not needed after the
    // return.
    MemoryStream stream(std::vector<uint8_t>(bytes, bytes + size));
    GameBinaryReader reader(stream);
    ActionShapeData data;
    data.Read(reader);
    return data;
}

std::vector<uint8_t> ActionShapeData::ToBytes() const
{
    MemoryStream stream;
    {
        // The inner scope destroys the writer before the bytes are taken, so whatever its
        // destructor still does to the stream comes first.
        GameBinaryWriter writer(static_cast<Stream&>(stream));
        Write(writer);
    }
    return stream.Bytes();
}

} // namespace zz::game
