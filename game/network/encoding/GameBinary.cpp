/*
 * Puts strings and counted lists on top of the binary back ends, and picks which back end a writer
 * or reader uses. The constructor builds the chosen back end inside the object's own storage_, and
 * the destructor ends its life there. Strings and lists start with a 16-bit element count,
 * followed by the elements, so a reader learns the size before the data. The raw-record helpers
 * bypass the back end and work on the underlying memory stream, checking bounds but leaving the
 * position for their caller to advance.
 */
#include "game/network/encoding/GameBinary.h"

#include <algorithm>
#include <new>

#include "game/network/encoding/KernelLog.h"

namespace zz::game {

// Each back end holds a virtual table pointer and a stream pointer. Adding a field to one stops
// the build here, before it can outgrow the space assumed for placement new.
static_assert(sizeof(StreamBinaryOutput) <= 2 * sizeof(void*) && sizeof(MemoryBinaryOutput) <= 2 * sizeof(void*));
static_assert(sizeof(StreamBinaryInput) <= 2 * sizeof(void*) && sizeof(MemoryBinaryInput) <= 2 * sizeof(void*));

namespace {
MemoryStream& RequireMemory(Stream& stream) {
    MemoryStream* m = stream.AsMemoryStream();
    if (!m) throw ArgumentError("binary encoding: the memory back end needs a memory stream");
    return *m;
}
} // namespace

// ---- GameBinaryWriter ----

GameBinaryWriter::GameBinaryWriter(MemoryStream& stream)
    : output_(new (storage_) MemoryBinaryOutput(stream)), memory_(&stream), owned_(true) {}

// Overload choice follows the static type: a memory stream passed as Stream& gets the stream back
// end, and memory_ is not assigned.
GameBinaryWriter::GameBinaryWriter(Stream& stream) : output_(new (storage_) StreamBinaryOutput(stream)), owned_(true) {}

GameBinaryWriter::GameBinaryWriter(Stream& stream, bool useMemory) : owned_(true) {
    if (useMemory) {
        // If this throws, the destructor does not run for the unfinished object, so the unbuilt
        // output_ is not destroyed.
        memory_ = &RequireMemory(stream);
        output_ = new (storage_) MemoryBinaryOutput(*memory_);
    }
    else
        output_ = new (storage_) StreamBinaryOutput(stream);
}

GameBinaryWriter::~GameBinaryWriter() {
    // Placement new needs an explicit destructor call; delete would try to free storage inside
    // this object.
    if (owned_) output_->~IBinaryOutput();
}

GameBinaryWriter* GameBinaryWriter::Check(GameBinaryWriter* writer) {
    if (!writer) throw NullReferenceError("binary writer is null");
    return writer;
}

uint16_t GameBinaryWriter::CheckedCount(size_t count) {
    // 65535 is accepted and 65536 throws, rather than wrapping to a count of 0.
    if (count > 0xFFFF) throw OverflowError("binary writer: a count above 65535 does not fit in 16 bits");
    return static_cast<uint16_t>(count);
}

bool GameBinaryWriter::WriteString(TextView text) {
    uint16_t n = CheckedCount(text.size());
    WriteUInt16(n);
    // In stack-sized pieces: no allocation for the bytes.
    uint8_t chunk[512];
    for (size_t done = 0; done < n;) {
        size_t k = std::min<size_t>(n - done, sizeof chunk);
        // Keeps the low byte of each character, so U+0141 is stored as 0x41. A 600-character text
        // goes out in pieces of 512 and 88.
        for (size_t i = 0; i < k; ++i) chunk[i] = static_cast<uint8_t>(text[done + i] & 0xFF);
        WriteBytes(std::span<const uint8_t>(chunk, k));
        done += k;
    }
    return true;
}

bool GameBinaryWriter::WriteWideString(TextView text) {
    // Refuses before writing anything and reports false, where WriteString throws for the same
    // length.
    if (text.size() > 0xFFFF) return false;
    WriteUInt16(static_cast<uint16_t>(text.size()));
    uint8_t chunk[512];
    for (size_t done = 0; done < text.size();) {
        // Two bytes per character, low byte first, so a piece holds 256 characters.
        size_t k = std::min<size_t>(text.size() - done, sizeof chunk / 2);
        for (size_t i = 0; i < k; ++i) {
            chunk[2 * i] = static_cast<uint8_t>(text[done + i] & 0xFF);
            chunk[2 * i + 1] = static_cast<uint8_t>(text[done + i] >> 8);
        }
        WriteBytes(std::span<const uint8_t>(chunk, 2 * k));
        done += k;
    }
    return true;
}

// Two bytes of count plus one per character, matching WriteString: 5 characters need 7.
int32_t GameBinaryWriter::GetStringSize(TextView text) { return static_cast<int32_t>(CheckedCount(text.size())) + 2; }

bool GameBinaryWriter::WriteInt32List(GameBinaryWriter* writer, const std::vector<int32_t>& list) {
    Check(writer)->WriteUInt16(CheckedCount(list.size()));
    for (int32_t v : list) writer->WriteInt32(v);
    return true;
}

int32_t GameBinaryWriter::GetInt32ListSize(const std::vector<int32_t>& list) {
    // Matches WriteInt32List: 3 values need 2 + 12 = 14 bytes.
    return 2 + 4 * static_cast<int32_t>(CheckedCount(list.size()));
}

MemoryStream& GameBinaryWriter::RawStream() const {
    // Asks the stream itself, so a stream back end that sits on a memory stream works too.
    MemoryStream* m = output_->BaseStream().AsMemoryStream();
    if (!m) throw NullReferenceError("raw value record: the writer's stream is not a memory stream");
    return *m;
}

uint8_t* GameBinaryWriter::RawReserve(MemoryStream& stream, size_t size) {
    // Same bounds rule as the memory back end; the caller stores and then advances.
    size_t p = stream.Position();
    if (p > stream.Length() || stream.Length() - p < size)
        throw IndexOutOfRangeError("binary writer: value does not fit in the memory stream");
    return stream.GetBuffer() + p;
}

// ---- GameBinaryReader ----

GameBinaryReader::GameBinaryReader(MemoryStream& stream) : input_(new (storage_) MemoryBinaryInput(stream)), owned_(true) {}

GameBinaryReader::GameBinaryReader(Stream& stream) : input_(new (storage_) StreamBinaryInput(stream)), owned_(true) {}

GameBinaryReader::GameBinaryReader(Stream& stream, bool useMemory) : owned_(true) {
    if (useMemory)
        input_ = new (storage_) MemoryBinaryInput(RequireMemory(stream));
    else
        input_ = new (storage_) StreamBinaryInput(stream);
}

GameBinaryReader::~GameBinaryReader() {
    if (owned_) input_->~IBinaryInput();
}

GameBinaryReader* GameBinaryReader::Check(GameBinaryReader* reader) {
    if (!reader) throw NullReferenceError("binary reader is null");
    return reader;
}

bool GameBinaryReader::ReadString(Text& out) {
    uint16_t n = ReadUInt16();
    if (n > kByteStringLimit) throw ArgumentError("byte string count above 4096");
    // These bytes may sit in the shared scratch buffer, so they are widened into text before
    // another read.
    const uint8_t* bytes = ReadBuffer(n);
    Text text(n, u'\0');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(bytes[i]);
    out = std::move(text);
    return true;
}

bool GameBinaryReader::ReadWideString(Text& out) {
    // A KernelError from either read becomes a warning, an empty out and false. The position is
    // not restored, so a count already read stays consumed.
    try {
        uint16_t n = ReadUInt16();
        std::vector<uint8_t> bytes = ReadBytes(static_cast<size_t>(n) * 2);
        Text text(n, u'\0');
        for (size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        out = std::move(text);
        return true;
    } catch (const KernelError&) {
        LogKernelWarning(u"Failed to read a wide string from the binary stream");
        out.clear();
        return false;
    }
}

bool GameBinaryReader::ReadInt32List(GameBinaryReader* reader, std::vector<int32_t>& list) {
    uint16_t count = Check(reader)->ReadUInt16();
    // Values are appended after what the list already holds; clear it first for a fresh list. If a
    // read throws, the values added so far remain.
    list.reserve(list.size() + count);
    for (uint16_t i = 0; i < count; ++i) list.push_back(reader->ReadInt32());
    return true;
}

MemoryStream& GameBinaryReader::RawStream() const {
    MemoryStream* m = input_->BaseStream().AsMemoryStream();
    if (!m) throw NullReferenceError("raw value record: the reader's stream is not a memory stream");
    return *m;
}

const uint8_t* GameBinaryReader::RawTake(MemoryStream& stream, size_t size) {
    // Returns a pointer into the stream's own buffer without advancing.
    size_t p = stream.Position();
    if (p > stream.Length() || stream.Length() - p < size)
        throw IndexOutOfRangeError("binary reader: value reaches past the end of the memory stream");
    return stream.GetBuffer() + p;
}

} // namespace zz::game
