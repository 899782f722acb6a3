#pragma once
// What every binary message offers the socket client, and the value records
// nested in messages. A message holds plain fields and no behaviour; its
// payload is its fields in wire order (the frame around it belongs to the
// socket client).
#include <cstdint>
#include <memory>

#include "game/network/encoding/KernelText.h"
#include "game/network/encoding/SharedList.h"

namespace zz::game {

class GameBinaryWriter;
class GameBinaryReader;

class NetMessage {
public:
    virtual ~NetMessage() = default;
    // The payload's encoded size; call after the fields are set.
    virtual int32_t GetSize() const = 0;
    virtual uint32_t GetTypeId() const = 0;
    // True when every field was written.
    virtual bool Write(GameBinaryWriter& writer) const = 0;
    // False at the first field that reports failure; later fields stay.
    virtual bool Read(GameBinaryReader& reader) = 0;
};

// Copies share their lists with the record they were copied from.
struct NamedValue {
    Text name;
    int32_t value = 0;

    NamedValue() = default;
    NamedValue(Text name, int32_t value) : name(std::move(name)), value(value) {}
    int32_t GetSize() const;
    bool Write(GameBinaryWriter& writer) const;
    bool Read(GameBinaryReader& reader);
    const Text& get_name() const { return name; }
    void set_name(const Text& v) { name = v; }
    int32_t get_value() const { return value; }
    void set_value(int32_t v) { value = v; }
    bool operator==(const NamedValue&) const = default;
};

struct ValueGroup {
    int32_t int1 = 0;
    int32_t int2 = 0;
    SharedList<NamedValue> values;

    int32_t GetSize() const;
    bool Write(GameBinaryWriter& writer) const;
    bool Read(GameBinaryReader& reader);
    int32_t get_int1() const { return int1; }
    void set_int1(int32_t v) { int1 = v; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t v) { int2 = v; }
    SharedList<NamedValue>& get_values() { return values; }
    void set_values(const SharedList<NamedValue>& v) { values = v; }
    bool operator==(const ValueGroup&) const = default;
};

struct NamedValueList {
    SharedList<NamedValue> values;

    int32_t GetSize() const;
    bool Write(GameBinaryWriter& writer) const;
    bool Read(GameBinaryReader& reader);
    SharedList<NamedValue>& get_values() { return values; }
    void set_values(const SharedList<NamedValue>& v) { values = v; }
    bool operator==(const NamedValueList&) const = default;
};

using CreateMessage = std::unique_ptr<NetMessage> (*)();

} // namespace zz::game
