// Arbitrary text into the JSON text codec (bytes as UTF-16 code units two
// at a time, so every code unit can occur). Only the format error of a bad
// \u escape may come out. Whatever it reads, the writer writes, and the
// written text is a fixed point: read and written again it gives itself.
#include <cstdint>

#include "game/data/json/JsonText.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/network/encoding/KernelLog.h"

using namespace zz::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const WarningSink quiet = SetWarningSink([](TextView) {});
    (void)quiet;
    Text text;
    for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    JsonValue value;
    try {
        value = JsonText::Deserialize(TextView(text));
    } catch (const FormatError&) {
        return 0;
    }
    Text written = JsonText::Serialize(value);
    JsonValue back = JsonText::Deserialize(TextView(written));
    if (JsonText::Serialize(back) != written) __builtin_trap();
    return 0;
}
