#pragma once
// Plain data records in the binary encoding that travel inside other data
// (no type id), the raw flag record, and two records kept in the key-value
// text archive. Copies share their lists with their source (SharedList).
// Fields are in wire order; each record's Write and Read are chains.
#include <cstdint>

#include "engine-api/Vector3.h"
#include "game/data/JsonValue.h"
#include "game/data/KeyValueArchive.h"
#include "game/network/encoding/SharedList.h"
#include "game/network/messages/NetMessage.h"

namespace zz::game {

class GameBinaryWriter;
class GameBinaryReader;

#define ZZ_BINARY_RECORD_OPS                          \
    int32_t GetSize() const;                          \
    bool Write(GameBinaryWriter& writer) const;       \
    bool Read(GameBinaryReader& reader);

struct IntPair {
    int32_t int1 = 0;
    int32_t int2 = 0;
    ZZ_BINARY_RECORD_OPS
    bool operator==(const IntPair&) const = default;
};

struct IntListEntry {
    int32_t int1 = 0;
    int32_t int2 = 0;
    SharedList<int32_t> ints;
    int32_t int3 = 0;
    ZZ_BINARY_RECORD_OPS
    bool operator==(const IntListEntry&) const = default;
};

struct SummaryRecord {
    Text text1, text2;
    int32_t int1 = 0;
    int32_t int2 = 0;
    Text text3, text4;
    int32_t int3 = 0;
    SharedList<IntListEntry> entries;
    SharedList<int32_t> ints;
    SharedList<IntPair> pairs;
    ZZ_BINARY_RECORD_OPS
    bool operator==(const SummaryRecord&) const = default;
};

struct DataPair {
    int32_t int1 = 0;
    int32_t int2 = 0;
    ZZ_BINARY_RECORD_OPS
    bool operator==(const DataPair&) const = default;
};

struct DataEntry {
    int32_t int1 = 0;
    SharedList<DataPair> pairs;
    ZZ_BINARY_RECORD_OPS
    bool operator==(const DataEntry&) const = default;
};

struct DataGroup {
    int64_t long1 = 0;
    SharedList<DataEntry> entries;
    ZZ_BINARY_RECORD_OPS
    bool operator==(const DataGroup&) const = default;
};

struct DataList {
    SharedList<DataGroup> items;
    ZZ_BINARY_RECORD_OPS
    bool operator==(const DataList&) const = default;

    // The list a web API answer carries as standard Base64 text in
    // `response`[kResponseObjectKey][kResponseFieldKey]. Malformed Base64
    // raises the format error before any record is read; a cut list raises
    // the end-of-data error.
    static DataList FromResponse(const JsonObject* response);
    static DataList FromBytes(const std::vector<uint8_t>& bytes);
    static const char16_t* const kResponseObjectKey;
    static const char16_t* const kResponseFieldKey;
};

struct IntTriple {
    int32_t int1 = 0;
    int32_t int2 = 0;
    int32_t int3 = 0;
    // The value of index 0, 1 or 2; 0 for any other index.
    int32_t Get(int32_t index) const { return index == 0 ? int1 : index == 1 ? int2 : index == 2 ? int3 : 0; }
    // Writes index 0, 1 or 2; any other index changes nothing.
    void Set(int32_t index, int32_t value) {
        if (index == 0) int1 = value;
        else if (index == 1) int2 = value;
        else if (index == 2) int3 = value;
    }
    ZZ_BINARY_RECORD_OPS
    bool operator==(const IntTriple&) const = default;
};

struct TripleList {
    SharedList<IntTriple> items;
    ZZ_BINARY_RECORD_OPS
    bool operator==(const TripleList&) const = default;
};

struct TripleListSet {
    SharedList<TripleList> lists;
    ZZ_BINARY_RECORD_OPS
    bool operator==(const TripleListSet&) const = default;
};

#undef ZZ_BINARY_RECORD_OPS

// Standard Base64 (white space ignored); malformed text raises the format error.
std::vector<uint8_t> DecodeBase64(TextView text);

// The widened layout native code exchanges: every Boolean in 4 bytes.
struct FlagBlockNative {
    int32_t int1;
    int32_t flag1;
    int32_t flag2;
    uint8_t byte1;
    uint8_t byte2;
    uint8_t padding[2];
    int32_t flag3;
    int32_t flag4;
    int32_t flag5;
};
static_assert(sizeof(FlagBlockNative) == 28);

// A raw value record of 12 bytes (the last is padding), written and read as
// its in-memory bytes. Flags are kept as bytes, so any stored byte reads
// safely (non-zero is true).
struct FlagBlock {
    int32_t int1 = 0;
    uint8_t flag1 = 0, flag2 = 0;
    uint8_t byte1 = 0, byte2 = 0;
    uint8_t flag3 = 0, flag4 = 0, flag5 = 0;
    uint8_t padding = 0;

    void Init() { byte1 = 1; }
    bool get_flag1() const { return flag1 != 0; }
    void set_flag1(bool v) { flag1 = v ? 1 : 0; }
    bool get_flag2() const { return flag2 != 0; }
    void set_flag2(bool v) { flag2 = v ? 1 : 0; }
    bool get_flag3() const { return flag3 != 0; }
    void set_flag3(bool v) { flag3 = v ? 1 : 0; }
    bool get_flag4() const { return flag4 != 0; }
    void set_flag4(bool v) { flag4 = v ? 1 : 0; }
    bool get_flag5() const { return flag5 != 0; }
    void set_flag5(bool v) { flag5 = v ? 1 : 0; }

    static constexpr int32_t GetSize() { return 12; }
    bool Write(GameBinaryWriter& writer) const;
    bool Read(GameBinaryReader& reader);
    FlagBlockNative ToNative() const;
    static FlagBlock FromNative(const FlagBlockNative& native);
};
static_assert(sizeof(FlagBlock) == 12);

struct LabelledVectorsRecord {
    Text text1;
    Text text2;
    bool flag1 = false;
    bool flag2 = false;
    ZazavEngine::Vector3 vector1{0, 0, 0};
    ZazavEngine::Vector3 vector2{0, 0, 0};
    float value1 = 0;

    static LabelledVectorsRecord Deserialize(const Text& text);
    void Serialize(KeyValueArchive& archive);
};

enum class LabelKind : int32_t {};
enum class LabelStyle : int32_t {};
enum class LabelLayer : int32_t {};

struct LabelledNumbersRecord {
    Text text1;
    LabelKind kind{};
    LabelStyle style{};
    LabelLayer layer{31};
    int32_t value1 = 100;

    static LabelledNumbersRecord Deserialize(const Text& text);
    void Serialize(KeyValueArchive& archive);
};

} // namespace zz::game
