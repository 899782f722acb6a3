// Random bytes as UTF-8 into the UTF-16 converter, through a target exactly
// as long as the input, so a read or write past either end is caught. The
// conversion either completes or stops with "source exhausted" or "source
// illegal", at the lead byte of a whole sequence; what it converted goes back
// to the same bytes, and from the same units again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Utilities/ConvertUTF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> input(data, data + size);
    std::vector<uint16_t> units(size);
    const uint8_t* source = input.data();
    uint16_t* target = units.data();
    const ConversionResult result =
        ConvertUTF8ToUTF16(&source, input.data() + size, &target, units.data() + size, kLenientConversion);
    if (result != kConversionOK && result != kSourceExhausted && result != kSourceIllegal)
        __builtin_trap();
    if (source < input.data() || source > input.data() + size || target < units.data() || target > units.data() + size)
        __builtin_trap();
    if ((result == kConversionOK) != (source == input.data() + size))
        __builtin_trap();

    const size_t consumed = size_t(source - input.data());
    const size_t converted = size_t(target - units.data());
    size_t count = 0;
    const bool ok = UTF8ToUTF16(reinterpret_cast<const char*>(input.data()), size, units.data(), &count);
    if (ok != (result != kSourceIllegal) || (ok ? count != converted : count != 0))
        __builtin_trap();

    // The whole characters before the stop round-trip exactly.
    std::vector<char> back(converted * 4);
    size_t bytes = 0;
    if (!UTF16ToUTF8(units.data(), converted, back.data(), &bytes))
        __builtin_trap();
    if (bytes != consumed || (bytes != 0 && std::memcmp(back.data(), input.data(), bytes) != 0))
        __builtin_trap();
    return 0;
}
