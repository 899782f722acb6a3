// Arbitrary bytes into the serialisable dictionary's readers: the first byte
// picks the XML form or the binary member list, the rest is the input. A
// read either fails with the game's errors or gives a dictionary that
// writes and reads back to the same pairs.
#include <cstdint>
#include <string>
#include <vector>

#include "game/data/SerializableDictionary.h"

using namespace zz::game;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    using Dict = SerializableDictionary<Text, int32_t>;
    try {
        Dict d;
        if (data[0] & 1) {
            d.ReadXml(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
            Dict again;
            again.ReadXml(d.WriteXml());
            if (again.Entries() != d.Entries()) __builtin_trap();
        } else {
            d = Dict::FromObjectData(SerializationInfo::FromBytes(std::vector<uint8_t>(data + 1, data + size)));
            SerializationInfo info;
            d.GetObjectData(info);
            if (Dict::FromObjectData(SerializationInfo::FromBytes(info.ToBytes())).Entries() != d.Entries()) __builtin_trap();
        }
    } catch (const KernelError&) {
    }
    return 0;
}
