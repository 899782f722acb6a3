#include "game/network/encoding/GameBinary.h"

#include "game/network/encoding/KernelLog.h"

namespace zz::game {

uint8_t* GameBinaryWriter::Reserve(size_t size) {
    size_t p = stream_->Position();
    if (p > stream_->Length() || stream_->Length() - p < size)
        throw IndexOutOfRangeError("binary writer: value does not fit in the memory stream");
    return stream_->GetBuffer() + p;
}

void GameBinaryWriter::WriteInt16(int16_t value) { WriteUInt16(static_cast<uint16_t>(value)); }

void GameBinaryWriter::WriteUInt16(uint16_t value) {
    uint8_t* at = Reserve(2);
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>(value >> 8);
    stream_->SetPosition(stream_->Position() + 2);
}

void GameBinaryWriter::WriteInt32(int32_t value) {
    uint32_t u = static_cast<uint32_t>(value);
    uint8_t* at = Reserve(4);
    at[0] = static_cast<uint8_t>(u & 0xFF);
    at[1] = static_cast<uint8_t>((u >> 8) & 0xFF);
    at[2] = static_cast<uint8_t>((u >> 16) & 0xFF);
    at[3] = static_cast<uint8_t>(u >> 24);
    stream_->SetPosition(stream_->Position() + 4);
}

void GameBinaryWriter::WriteInt16Array(std::span<const int16_t> values) {
    if (values.empty()) return;
    uint8_t* at = Reserve(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i) {
        uint16_t u = static_cast<uint16_t>(values[i]);
        at[2 * i] = static_cast<uint8_t>(u & 0xFF);
        at[2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
    stream_->SetPosition(stream_->Position() + values.size() * 2);
}

void GameBinaryWriter::WriteBytes(std::span<const uint8_t> bytes) { stream_->Write(bytes.data(), bytes.size()); }

bool GameBinaryWriter::WriteString(TextView text) {
    if (text.size() > 0xFFFF) throw OverflowError("byte string longer than 65535 characters");
    WriteUInt16(static_cast<uint16_t>(text.size()));
    std::vector<uint8_t> bytes(text.size());
    for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<uint8_t>(text[i] & 0xFF);
    WriteBytes(bytes);
    return true;
}

bool GameBinaryWriter::WriteWideString(TextView text) {
    if (text.size() > 0xFFFF) return false;
    WriteUInt16(static_cast<uint16_t>(text.size()));
    std::vector<uint8_t> bytes(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
    WriteBytes(bytes);
    return true;
}

int32_t GameBinaryWriter::GetStringSize(TextView text) {
    if (text.size() > 0xFFFF) throw OverflowError("byte string longer than 65535 characters");
    return static_cast<int32_t>(text.size()) + 2;
}

const uint8_t* GameBinaryReader::Take(size_t size) {
    size_t p = stream_->Position();
    if (p > stream_->Length() || stream_->Length() - p < size)
        throw IndexOutOfRangeError("binary reader: value reaches past the end of the memory stream");
    return stream_->GetBuffer() + p;
}

int16_t GameBinaryReader::ReadInt16() { return static_cast<int16_t>(ReadUInt16()); }

uint16_t GameBinaryReader::ReadUInt16() {
    const uint8_t* at = Take(2);
    uint16_t v = static_cast<uint16_t>(at[0] | (at[1] << 8));
    stream_->SetPosition(stream_->Position() + 2);
    return v;
}

int32_t GameBinaryReader::ReadInt32() {
    const uint8_t* at = Take(4);
    uint32_t u = static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
                 (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
    stream_->SetPosition(stream_->Position() + 4);
    return static_cast<int32_t>(u);
}

void GameBinaryReader::ReadInt16Array(std::span<int16_t> values) {
    if (values.empty()) return;
    const uint8_t* at = Take(values.size() * 2);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<int16_t>(static_cast<uint16_t>(at[2 * i] | (at[2 * i + 1] << 8)));
    stream_->SetPosition(stream_->Position() + values.size() * 2);
}

std::vector<uint8_t> GameBinaryReader::ReadBytes(size_t count) {
    const uint8_t* at = Take(count);
    std::vector<uint8_t> bytes(at, at + count);
    stream_->SetPosition(stream_->Position() + count);
    return bytes;
}

bool GameBinaryReader::ReadString(Text& out) {
    uint16_t n = ReadUInt16();
    if (n > kByteStringLimit) throw ArgumentError("byte string count above 4096");
    std::vector<uint8_t> bytes = ReadBytes(n);
    Text text(n, u'\0');
    for (size_t i = 0; i < n; ++i) text[i] = static_cast<char16_t>(bytes[i]);
    out = std::move(text);
    return true;
}

bool GameBinaryReader::ReadWideString(Text& out) {
    try {
        uint16_t n = ReadUInt16();
        std::vector<uint8_t> bytes = ReadBytes(static_cast<size_t>(n) * 2);
        Text text(n, u'\0');
        for (size_t i = 0; i < n; ++i)
            text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        out = std::move(text);
        return true;
    } catch (const KernelError&) {
        LogKernelWarning(u"Failed to read a wide string from the binary stream");
        out.clear();
        return false;
    }
}

} // namespace zz::game
