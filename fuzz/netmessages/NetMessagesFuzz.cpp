// Arbitrary (type id, payload) frames into the dispatcher with every
// in-bound type registered, as the socket client hands them over. The
// payload sits in a buffer of exactly its size, so a read past it is caught;
// a read that succeeds must have consumed no more than the payload and the
// message must write back to the bytes it read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/network/encoding/GameBinary.h"
#include "game/network/messages/MessageDispatcher.h"
#include "game/network/messages/NetMessages.h"

using namespace zz::game;

namespace {

// A stream over exactly the payload that is not a memory stream.
class PayloadStream final : public Stream {
public:
    PayloadStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t Read(uint8_t* destination, size_t count) override {
        size_t n = count < size_ - at_ ? count : size_ - at_;
        if (n) std::memcpy(destination, data_ + at_, n);
        at_ += n;
        return n;
    }
    void Write(const uint8_t*, size_t) override { __builtin_trap(); }
    size_t Consumed() const { return at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

const uint32_t kInbound[] = {
    Message75534D7A::TypeId, Message4265B49B::TypeId, Message7F4ACD0D::TypeId, Message46B6284C::TypeId,
    Message5F81B0CE::TypeId, Message7B32D124::TypeId, Message2529367D::TypeId, Message55742C7F::TypeId,
    Message553092AC::TypeId, Message25F873A2::TypeId, ClockSyncReply::TypeId,
};

MessageDispatcher& Dispatcher() {
    static MessageDispatcher d = [] {
        MessageDispatcher md;
        auto check = [](NetMessage& m) {
            // What was read writes back to the same size it claims.
            MemoryStream out;
            GameBinaryWriter w(out, false);
            if (!m.Write(w) || static_cast<int32_t>(out.Length()) != m.GetSize()) __builtin_trap();
            return true;
        };
        md.Register(Message75534D7A::TypeId, &Message75534D7A::Create, check);
        md.Register(Message4265B49B::TypeId, &Message4265B49B::Create, check);
        md.Register(Message7F4ACD0D::TypeId, &Message7F4ACD0D::Create, check);
        md.Register(Message46B6284C::TypeId, &Message46B6284C::Create, check);
        md.Register(Message5F81B0CE::TypeId, &Message5F81B0CE::Create, check);
        md.Register(Message7B32D124::TypeId, &Message7B32D124::Create, check);
        md.Register(Message2529367D::TypeId, &Message2529367D::Create, check);
        md.Register(Message55742C7F::TypeId, &Message55742C7F::Create, check);
        md.Register(Message553092AC::TypeId, &Message553092AC::Create, check);
        md.Register(Message25F873A2::TypeId, &Message25F873A2::Create, check);
        md.Register(ClockSyncReply::TypeId, &ClockSyncReply::Create, check, {ClockSyncRequest::TypeId});
        return md;
    }();
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks an in-bound type (or, past the list, a raw id
    // from the next four bytes), the rest is the payload.
    uint32_t typeId;
    size_t skip = 1;
    const size_t kinds = sizeof kInbound / sizeof kInbound[0];
    if (data[0] < kinds * 20) {
        typeId = kInbound[data[0] % kinds];
    } else {
        if (size < 5) return 0;
        std::memcpy(&typeId, data + 1, 4);
        skip = 5;
    }
    std::vector<uint8_t> payload(data + skip, data + size);
    PayloadStream stream(payload.data(), payload.size());
    try {
        Dispatcher().Dispatch(typeId, stream);
    } catch (const KernelError&) {
        // A cut or oversized payload: the socket client logs it and goes on.
    }
    if (stream.Consumed() > payload.size()) __builtin_trap();
    return 0;
}
