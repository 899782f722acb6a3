/*
 * Declares the message classes as plain data holders behind the NetMessage interface, so code such
 * as the dispatcher can handle any of them without knowing its fields. For a received frame the
 * type id selects the creator, the new object reads its payload, and the handler gets it as a
 * NetMessage&. A message to be sent has to be filled before GetSize is asked, since lists and
 * texts change the answer. The members stand in wire order here, but the order that counts is the
 * one in which Write and Read name them.
 */
#pragma once
// The 28 binary message types of the real-time protocol. Each class carries
// its own type id (a protocol constant) and factory; fields are written and
// read strictly in wire order. Direction: in = sent by the server and
// handled by the client, out = built and sent by the client, none = defined
// but neither sent nor registered.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/network/messages/NetMessage.h"

namespace zz::game {

// 0x19789E04, neither sent nor registered.
class Message19789E04 final : public NetMessage {
public:
    // Both ends must agree on this number, as it selects the layout by which a payload is read. It
    // must also differ from the other type ids, since Register refuses a second entry under the
    // same one.
    static constexpr uint32_t TypeId = 0x19789E04u;
    // Matches the CreateMessage signature, so it can be stored as a plain function pointer in a
    // HandlerEntry. The caller owns the result and may destroy it as a NetMessage, whose
    // destructor is virtual.
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message19789E04>(); }

    int32_t GetSize() const override;
    // Returns the class constant, so an object known only as a NetMessage& still leads to the
    // entry registered under TypeId; GetResponseTypes and DispatchLocal look it up this way.
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;
};

// 0x75534D7A, in-bound.
class Message75534D7A final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x75534D7Au;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message75534D7A>(); }

    // Constant, as no field varies in length: 28 even when all fields are 0.
    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    // Needed although the type is in-bound: NetMessage declares it pure, and without it the class
    // would be abstract and Create would not compile.
    bool Write(GameBinaryWriter& w) const override;
    // Fills the fields directly and not through the setters, so a check placed in a setter would
    // not cover received values.
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int64_t get_long1() const { return long1; }
    void set_long1(int64_t value) { long1 = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }
    int32_t get_int3() const { return int3; }
    void set_int3(int32_t value) { int3 = value; }
    int32_t get_int4() const { return int4; }
    void set_int4(int32_t value) { int4 = value; }
    int32_t get_int5() const { return int5; }
    void set_int5(int32_t value) { int5 = value; }

    // Wire offsets: int1 at 0, long1 at 4, int2 at 12, int3 at 16, int4 at 20, int5 at 24, end at
    // 28. The zero defaults are what a new object keeps in the fields that a failed Read did not
    // reach.
    int32_t int1 = 0;
    int64_t long1 = 0;
    int32_t int2 = 0;
    int32_t int3 = 0;
    int32_t int4 = 0;
    int32_t int5 = 0;
};

// 0x4265B49B, in-bound.
class Message4265B49B final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x4265B49Bu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message4265B49B>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    // The reference points into the message. Dispatch destroys the message it created when it
    // returns, so a handler that needs the text later has to copy it.
    const Text& get_text1() const { return text1; }
    void set_text1(const Text& value) { text1 = value; }

    Text text1;
};

// 0x7F4ACD0D, in-bound.
class Message7F4ACD0D final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x7F4ACD0Du;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message7F4ACD0D>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int64_t get_long1() const { return long1; }
    void set_long1(int64_t value) { long1 = value; }
    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }

    // long1 at offset 0 and int1 at 8, end at 12. The object itself is larger, as it also holds
    // the hidden pointer for its virtual methods, so its memory must not be sent as the payload.
    int64_t long1 = 0;
    int32_t int1 = 0;
};

// 0x46B6284C, in-bound.
class Message46B6284C final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x46B6284Cu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message46B6284C>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }

    // Message67FE5DC2 also consists of one int32; the two are told apart by type id alone.
    int32_t int1 = 0;
};

// 0x5F81B0CE, in-bound.
class Message5F81B0CE final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x5F81B0CEu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message5F81B0CE>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }

    // int1 at offset 0 and int2 at 4. Types with the same fields remain separate entries in the
    // registry, so each needs a handler of its own.
    int32_t int1 = 0;
    int32_t int2 = 0;
};

// 0x575C4397, neither sent nor registered.
class Message575C4397 final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x575C4397u;
    // Having a creator does not make the type receivable: Dispatch answers false for an id without
    // a registered entry, whatever Create could build.
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message575C4397>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int64_t get_long1() const { return long1; }
    void set_long1(int64_t value) { long1 = value; }
    int64_t get_long2() const { return long2; }
    void set_long2(int64_t value) { long2 = value; }

    // long1 at offset 0 and long2 at 8, end at 16.
    int64_t long1 = 0;
    int64_t long2 = 0;
};

// 0x353FC42E, neither sent nor registered.
class Message353FC42E final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x353FC42Eu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message353FC42E>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }

    // The names count the fields of one type in wire order and start again in each class, so an
    // int1 here and an int1 in another message need not mean the same.
    int32_t int1 = 0;
    int32_t int2 = 0;
};

// 0x7B32D124, in-bound.
class Message7B32D124 final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x7B32D124u;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message7B32D124>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }

    // Dispatch hands the same object first to the observer and then to the handler, both by
    // non-const reference, so a change the observer makes to these fields is what the handler
    // reads.
    int32_t int1 = 0;
    int32_t int2 = 0;
};

// 0x3277897C, neither sent nor registered.
class Message3277897C final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x3277897Cu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message3277897C>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int64_t get_long1() const { return long1; }
    void set_long1(int64_t value) { long1 = value; }
    int64_t get_long2() const { return long2; }
    void set_long2(int64_t value) { long2 = value; }
    // Chosen for a const message; it gives a view of the vector without copying it.
    const std::vector<int32_t>& get_ints() const { return ints; }
    // Gives the live vector, so elements can be appended in place. Each change of its length also
    // changes GetSize, which must then be called again.
    std::vector<int32_t>& get_ints() { return ints; }
    // Copies the whole vector, so later changes to the caller's one do not reach the message.
    void set_ints(const std::vector<int32_t>& value) { ints = value; }

    int64_t long1 = 0;
    int64_t long2 = 0;
    // Starts at offset 16, behind the two int64 fields, and is the only part of varying length.
    std::vector<int32_t> ints;
};

// 0x2529367D, in-bound.
class Message2529367D final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x2529367Du;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message2529367D>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int64_t get_long1() const { return long1; }
    void set_long1(int64_t value) { long1 = value; }
    int64_t get_long2() const { return long2; }
    void set_long2(int64_t value) { long2 = value; }
    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }
    int32_t get_int3() const { return int3; }
    void set_int3(int32_t value) { int3 = value; }
    int32_t get_int4() const { return int4; }
    void set_int4(int32_t value) { int4 = value; }

    // Wire offsets: long1 at 0, long2 at 8, int1 at 16, int2 at 20, int3 at 24, int4 at 28, end at
    // 32.
    int64_t long1 = 0;
    int64_t long2 = 0;
    int32_t int1 = 0;
    int32_t int2 = 0;
    int32_t int3 = 0;
    int32_t int4 = 0;
};

// 0x55742C7F, in-bound.
class Message55742C7F final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x55742C7Fu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message55742C7F>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }
    // In a handler called by Dispatch this reference is good only until the call ends, because the
    // vector dies with the message; keep a copy of the vector instead.
    const std::vector<int32_t>& get_ints() const { return ints; }
    std::vector<int32_t>& get_ints() { return ints; }
    void set_ints(const std::vector<int32_t>& value) { ints = value; }
    int32_t get_int3() const { return int3; }
    void set_int3(int32_t value) { int3 = value; }
    int32_t get_int4() const { return int4; }
    void set_int4(int32_t value) { int4 = value; }
    int64_t get_long1() const { return long1; }
    void set_long1(int64_t value) { long1 = value; }
    int32_t get_int5() const { return int5; }
    void set_int5(int32_t value) { int5 = value; }
    int32_t get_int6() const { return int6; }
    void set_int6(int32_t value) { int6 = value; }
    int32_t get_int7() const { return int7; }
    void set_int7(int32_t value) { int7 = value; }
    int32_t get_int8() const { return int8; }
    void set_int8(int32_t value) { int8 = value; }

    int32_t int1 = 0;
    int32_t int2 = 0;
    // Splits the fixed fields into 8 bytes before it and 32 after it. With a list of 12 bytes int3
    // starts at 20, long1 at 28 and int5 at 36, and the payload ends at 52.
    std::vector<int32_t> ints;
    int32_t int3 = 0;
    int32_t int4 = 0;
    int64_t long1 = 0;
    int32_t int5 = 0;
    int32_t int6 = 0;
    int32_t int7 = 0;
    int32_t int8 = 0;
};

// 0x553092AC, in-bound.
class Message553092AC final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x553092ACu;
    // Needed even though there is nothing to read: Dispatch refuses an entry without a creator.
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message553092AC>(); }

    // 0 for each instance, so a size of 0 is a regular answer and no sign of an error.
    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;
};

// 0x25F873A2, in-bound.
class Message25F873A2 final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x25F873A2u;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message25F873A2>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }
    int64_t get_long1() const { return long1; }
    void set_long1(int64_t value) { long1 = value; }

    // int1 at offset 0, int2 at 4 and long1 at 8, end at 16.
    int32_t int1 = 0;
    int32_t int2 = 0;
    int64_t long1 = 0;
};

// 0x3279A157, in-bound.
class ClockSyncReply final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x3279A157u;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<ClockSyncReply>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int64_t get_clientTime() const { return clientTime; }
    void set_clientTime(int64_t value) { clientTime = value; }
    int64_t get_serverTime() const { return serverTime; }
    void set_serverTime(int64_t value) { serverTime = value; }

    // The first 8 bytes are laid out like the whole payload of ClockSyncRequest; serverTime
    // follows at offset 8. Both are signed, so a difference of the two may be negative.
    int64_t clientTime = 0;
    int64_t serverTime = 0;
};

// 0x64DE153A, out-bound.
class Message64DE153A final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x64DE153Au;
    // Sending code can also construct the class directly, since its default constructor is public;
    // this function is for places that take a CreateMessage pointer.
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message64DE153A>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    // Demanded by the interface although the client sends this type. It follows the order of
    // Write, so a change to one has to be made in the other.
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int64_t get_clientTime() const { return clientTime; }
    void set_clientTime(int64_t value) { clientTime = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }
    int32_t get_int3() const { return int3; }
    void set_int3(int32_t value) { int3 = value; }
    int32_t get_int4() const { return int4; }
    void set_int4(int32_t value) { int4 = value; }

    // Wire offsets: int1 at 0, clientTime at 4, int2 at 12, int3 at 16, int4 at 20, end at 24. If
    // clientTime is not set before writing, it goes out as 0, and nothing reports that.
    int32_t int1 = 0;
    int64_t clientTime = 0;
    int32_t int2 = 0;
    int32_t int3 = 0;
    int32_t int4 = 0;
};

// 0x40BB9CCD, neither sent nor registered.
class Message40BB9CCD final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x40BB9CCDu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message40BB9CCD>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int64_t get_long1() const { return long1; }
    void set_long1(int64_t value) { long1 = value; }
    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }
    int32_t get_int3() const { return int3; }
    void set_int3(int32_t value) { int3 = value; }
    int32_t get_int4() const { return int4; }
    void set_int4(int32_t value) { int4 = value; }
    int32_t get_int5() const { return int5; }
    void set_int5(int32_t value) { int5 = value; }

    // Wire offsets: long1 at 0, then int1 to int5 at 8, 12, 16, 20 and 24, end at 28. The payload
    // is as long as that of Message75534D7A but cannot be read as one, since the first 4 bytes are
    // half of long1 here and all of int1 there.
    int64_t long1 = 0;
    int32_t int1 = 0;
    int32_t int2 = 0;
    int32_t int3 = 0;
    int32_t int4 = 0;
    int32_t int5 = 0;
};

// 0x38419928, out-bound.
class Message38419928 final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x38419928u;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message38419928>(); }

    // Varies with both texts, so it has to be asked after the last call of set_text1 or set_text2.
    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    const Text& get_text1() const { return text1; }
    void set_text1(const Text& value) { text1 = value; }
    const Text& get_text2() const { return text2; }
    void set_text2(const Text& value) { text2 = value; }
    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }
    int32_t get_int3() const { return int3; }
    void set_int3(int32_t value) { int3 = value; }

    // The texts lead, so only text1 has a fixed offset. If they encode to 6 and 8 bytes, text2
    // starts at 6, int1 at 14, int2 at 18 and int3 at 22, and the payload ends at 26.
    Text text1;
    Text text2;
    int32_t int1 = 0;
    int32_t int2 = 0;
    int32_t int3 = 0;
};

// 0x46E724DD, neither sent nor registered.
class Message46E724DD final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x46E724DDu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message46E724DD>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int64_t get_long1() const { return long1; }
    void set_long1(int64_t value) { long1 = value; }

    // One int64, the same layout as ClockSyncRequest under another type id.
    int64_t long1 = 0;
};

// 0x460C632C, neither sent nor registered.
class Message460C632C final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x460C632Cu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message460C632C>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    const ValueGroup& get_group1() const { return group1; }
    // Allows editing the group in place: get_group1().set_int1(5) changes the int1 inside the
    // group, not the message's own int1, which is a separate field written before it.
    ValueGroup& get_group1() { return group1; }
    // Copies the record, but the copy shares its values list with the argument, so a later change
    // inside that list shows in both.
    void set_group1(const ValueGroup& value) { group1 = value; }
    const ValueGroup& get_group2() const { return group2; }
    ValueGroup& get_group2() { return group2; }
    void set_group2(const ValueGroup& value) { group2 = value; }
    const NamedValue& get_value1() const { return value1; }
    NamedValue& get_value1() { return value1; }
    void set_value1(const NamedValue& value) { value1 = value; }
    const NamedValue& get_value2() const { return value2; }
    NamedValue& get_value2() { return value2; }
    void set_value2(const NamedValue& value) { value2 = value; }
    const NamedValue& get_value3() const { return value3; }
    NamedValue& get_value3() { return value3; }
    void set_value3(const NamedValue& value) { value3 = value; }
    const NamedValue& get_value4() const { return value4; }
    NamedValue& get_value4() { return value4; }
    void set_value4(const NamedValue& value) { value4 = value; }
    const NamedValue& get_value5() const { return value5; }
    NamedValue& get_value5() { return value5; }
    void set_value5(const NamedValue& value) { value5 = value; }
    const NamedValue& get_value6() const { return value6; }
    NamedValue& get_value6() { return value6; }
    void set_value6(const NamedValue& value) { value6 = value; }
    const NamedValue& get_value7() const { return value7; }
    NamedValue& get_value7() { return value7; }
    void set_value7(const NamedValue& value) { value7 = value; }

    int32_t int1 = 0;
    // Each group is written in full before the next field: two int32 fields and then its list. An
    // empty group therefore still takes at least 8 bytes.
    ValueGroup group1;
    ValueGroup group2;
    // Seven single members and not a list, so no count is written and none can be left out: one
    // that was never set goes out with its default name and the value 0. Their position is all
    // that distinguishes them on the wire, as the names inside are data.
    NamedValue value1;
    NamedValue value2;
    NamedValue value3;
    NamedValue value4;
    NamedValue value5;
    NamedValue value6;
    NamedValue value7;
};

// 0x383E67CA, out-bound.
class KeepAlive final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x383E67CAu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<KeepAlive>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int64_t get_clientTime() const { return clientTime; }
    void set_clientTime(int64_t value) { clientTime = value; }
    const std::vector<int32_t>& get_ints() const { return ints; }
    // The way to fill the list without building a second vector; to reuse the message for another
    // send, clear it first, since appended elements add to those already there.
    std::vector<int32_t>& get_ints() { return ints; }
    void set_ints(const std::vector<int32_t>& value) { ints = value; }

    // At offset 0, with ints following from offset 8. The value stays as it was set until the next
    // setter or Read, so a reused object repeats the old time unless it is set anew.
    int64_t clientTime = 0;
    // Empty by default. Write passes an empty list to the helper as well, so the field is not
    // skipped on the wire.
    std::vector<int32_t> ints;
};

// 0x03146943, out-bound.
class Message03146943 final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x03146943u;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message03146943>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int64_t get_long1() const { return long1; }
    void set_long1(int64_t value) { long1 = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }

    // Wire offsets: int1 at 0, long1 at 4, int2 at 12, end at 16. Moving long1 to the front would
    // keep the size but change the meaning of the first 12 bytes.
    int32_t int1 = 0;
    int64_t long1 = 0;
    int32_t int2 = 0;
};

// 0x24E769B2, out-bound.
class Message24E769B2 final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x24E769B2u;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message24E769B2>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    int32_t get_int2() const { return int2; }
    void set_int2(int32_t value) { int2 = value; }
    int32_t get_int3() const { return int3; }
    void set_int3(int32_t value) { int3 = value; }

    // Wire offsets 0, 4 and 8, end at 12. There is no mark for an unset field: a 0 left from the
    // default looks the same as a 0 set on purpose.
    int32_t int1 = 0;
    int32_t int2 = 0;
    int32_t int3 = 0;
};

// 0x3A0AAB67, out-bound.
class Message3A0AAB67 final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x3A0AAB67u;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message3A0AAB67>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }
    const std::vector<ValueGroup>& get_groups() const { return groups; }
    std::vector<ValueGroup>& get_groups() { return groups; }
    // Copies the vector, yet each copied ValueGroup shares its values list with the original.
    // Replacing a group's int1 affects one side only, while a change inside a list reaches both.
    void set_groups(const std::vector<ValueGroup>& value) { groups = value; }
    const std::vector<NamedValue>& get_values() const { return values; }
    std::vector<NamedValue>& get_values() { return values; }
    void set_values(const std::vector<NamedValue>& value) { values = value; }

    int32_t int1 = 0;
    // A list of records that hold lists themselves: the outer level is a std::vector, which is
    // duplicated with the message, and the inner one is a SharedList, which is not.
    std::vector<ValueGroup> groups;
    // Starts where groups ends, at 4 plus the encoded size of groups. These records stand on their
    // own and belong to none of the groups.
    std::vector<NamedValue> values;
};

// 0x383C3669, out-bound.
class ClockSyncRequest final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x383C3669u;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<ClockSyncRequest>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int64_t get_clientTime() const { return clientTime; }
    void set_clientTime(int64_t value) { clientTime = value; }

    // The whole payload, 8 bytes. It has to be set before the message is written, or the peer
    // receives 0.
    int64_t clientTime = 0;
};

// 0x0AB9F84C, out-bound.
class Message0AB9F84C final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x0AB9F84Cu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message0AB9F84C>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    const std::vector<NamedValueList>& get_lists() const { return lists; }
    std::vector<NamedValueList>& get_lists() { return lists; }
    // The outer vector is copied, but the inner lists stay shared with the argument, as each
    // NamedValueList consists of nothing but a SharedList.
    void set_lists(const std::vector<NamedValueList>& value) { lists = value; }

    // Three levels deep: this vector, the NamedValueList elements and the NamedValue records
    // inside them. An element with no records is still an element, so it differs from a missing
    // one.
    std::vector<NamedValueList> lists;
};

// 0x67FE5DC2, out-bound.
class Message67FE5DC2 final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x67FE5DC2u;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message67FE5DC2>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    int32_t get_int1() const { return int1; }
    void set_int1(int32_t value) { int1 = value; }

    // The only field, at offset 0; the payload is 4 bytes whatever its value.
    int32_t int1 = 0;
};

// 0x2244DF1F, neither sent nor registered.
class Message2244DF1F final : public NetMessage {
public:
    static constexpr uint32_t TypeId = 0x2244DF1Fu;
    static std::unique_ptr<NetMessage> Create() { return std::make_unique<Message2244DF1F>(); }

    int32_t GetSize() const override;
    uint32_t GetTypeId() const override { return TypeId; }
    bool Write(GameBinaryWriter& w) const override;
    bool Read(GameBinaryReader& r) override;

    const std::vector<NamedValue>& get_values() const { return values; }
    std::vector<NamedValue>& get_values() { return values; }
    void set_values(const std::vector<NamedValue>& value) { values = value; }

    // One level flatter than Message0AB9F84C: the elements are the NamedValue records themselves.
    // They hold no lists, so copying this vector shares none.
    std::vector<NamedValue> values;
};

} // namespace zz::game
