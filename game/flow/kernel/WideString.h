#pragma once
// The wide-string field form (UInt16 code-unit count, then UTF-16LE) as the
// game's records use it: failures are reported by the result, never raised.
#include <cstdint>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelText.h"

namespace zz::game {

struct WideString {
    // False (with a warning and the empty text) when the data ends early.
    static bool Read(GameBinaryReader& reader, Text& value);
    // False when the text has more than 65535 code units (the count cannot
    // hold it; nothing is written) or the count does not fit the stream.
    static bool Write(GameBinaryWriter& writer, TextView value);
    // 2 + 2n bytes.
    static int32_t GetSize(TextView value) { return GameBinaryWriter::GetWideStringSize(value); }
};

} // namespace zz::game
