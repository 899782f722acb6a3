// Arbitrary text into the compact JSON reader (bytes as UTF-16 code units
// two at a time, so every code unit can occur). Whatever it reads, the
// writer writes, and the written text is a fixed point: read and written
// again it gives itself (a Double with an integral value is written as an
// integer, so the value itself may change kind once).
#include <cstdint>

#include "game/network/encoding/KernelErrors.h"
#include "game/services/CompactJson.h"

using namespace zz::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Text text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    JsonValue value;
    try {
        value = CompactJson::Deserialize(TextView(text));
    } catch (const FormatError&) {
        return 0;
    }
    Text written = CompactJson::Serialize(value);
    JsonValue back = CompactJson::Deserialize(TextView(written));
    if (CompactJson::Serialize(back) != written) __builtin_trap();
    return 0;
}
