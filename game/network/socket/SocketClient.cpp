/*
 * Carries messages as frames over a TCP socket, with AES-CBC on the payload when encryption is on.
 * Connect and Reconnect resolve the host and try its addresses; an asynchronous attempt leaves its
 * outcome in Shared, and Poll picks it up and raises the event on its own thread. SendFrame builds
 * a whole frame and keeps in unsent what the socket did not take. Poll sends that rest, moves
 * received bytes into a ring buffer and has ProcessFrames cut frames out of it for the dispatcher.
 * Init must come first, because it sizes the ring and the frame buffers.
 */
#include "game/network/socket/SocketClient.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "game/network/socket/SocketEnvironment.h"

namespace zz::game {

const std::vector<uint8_t>& LinkEncryptKey();
const std::vector<uint8_t>& LinkDecryptKey();

namespace {

// Builds the number lowest byte first on any machine: the bytes 10 01 00 00 (hex) give 272. The
// shifts are done unsigned so that a high top byte does not overflow an int.
int32_t ReadInt32LE(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// The key sizes of AES-128, AES-192 and AES-256.
bool ValidKeyLength(size_t n) { return n == 16 || n == 24 || n == 32; }

} // namespace

// The asynchronous connect's outcome, handed from its thread to Poll. The
// completion holds this, never the client, so a client gone first is safe.
struct SocketClient::Shared {
    std::mutex lock;
    int32_t connectState = 0; // 0 idle, 1 connecting, 2 connected, 3 every address failed
    uint64_t attempt = 0;      // the attempt a completion belongs to
    bool completed = false;
    bool connected = false;
    std::string error;
};

SocketClient::CipherStream::CipherStream(Stream& inner, bool encrypt, const std::vector<uint8_t>& key,
                                         const uint8_t iv[kAesBlockSize])
    : inner_(inner), cipher_(encrypt, key.data(), key.size(), iv) {}

// The cipher works in blocks, so a short write may pass nothing on yet; the remainder comes out
// with later writes or with Close. A failure is remembered in failed_, which the caller checks at
// the end.
void SocketClient::CipherStream::Write(const uint8_t* source, size_t count) {
    out_.clear();
    if (!cipher_.Update(source, count, out_)) failed_ = true;
    if (!out_.empty()) inner_.Write(out_.data(), out_.size());
}

// Writes the last block, without which the encrypted data is incomplete. A second call does
// nothing, and the inner stream stays open.
void SocketClient::CipherStream::Close() {
    if (ended_) return;
    ended_ = true;
    out_.clear();
    if (!cipher_.Final(out_)) failed_ = true;
    if (!out_.empty()) inner_.Write(out_.data(), out_.size());
}

// Gives fewer bytes than asked only at the end of the data or after a failure, so 0 for a nonzero
// count means finished. The caller must then ask Failed, since bad padding shows only at the last
// block.
size_t SocketClient::CipherStream::Read(uint8_t* destination, size_t count) {
    size_t given = 0;
    while (given < count) {
        if (outPos_ < out_.size()) {
            size_t n = std::min(count - given, out_.size() - outPos_);
            std::memcpy(destination + given, out_.data() + outPos_, n);
            outPos_ += n;
            given += n;
            continue;
        }
        if (ended_) break;
        out_.clear();
        outPos_ = 0;
        uint8_t in[SocketClient::kChunkSize];
        size_t n = inner_.Read(in, sizeof in);
        if (n == 0) {
            // The loop goes round once more to hand out what Final produced, then stops at the
            // ended_ check.
            ended_ = true;
            if (!cipher_.Final(out_)) {
                failed_ = true;
                out_.clear();
            }
        } else if (!cipher_.Update(in, n, out_)) {
            failed_ = true;
            ended_ = true;
            out_.clear();
        }
    }
    return given;
}

std::unique_ptr<SocketClient::CipherStream> SocketClient::CreateEncryptStream(Stream& stream,
                                                                              const uint8_t iv[kAesBlockSize]) {
    return std::make_unique<CipherStream>(stream, true, LinkEncryptKey(), iv);
}

std::unique_ptr<SocketClient::CipherStream> SocketClient::CreateDecryptStream(Stream& stream,
                                                                              const uint8_t iv[kAesBlockSize]) {
    return std::make_unique<CipherStream>(stream, false, LinkDecryptKey(), iv);
}

SocketClient::SocketClient(SocketEnvironment* environment)
    : environment_(environment), shared(std::make_shared<Shared>()), plain(kBodySize), chunk(kChunkSize) {}

// The connecting thread may still hold Shared after this object is gone. Its completion finds a
// different attempt number and leaves without writing.
SocketClient::~SocketClient() {
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        ++shared->attempt; // a completion still on its way is ignored
    }
    if (socket) socket->Close();
}

SocketEnvironment& SocketClient::env() const {
    return environment_ ? *environment_ : SocketEnvironment::Current();
}

// Sizes the buffers once, so receiving reuses them, and empties the ring. Until this has run the
// ring has no size, and ProcessFrames and ReceiveBytes do nothing.
void SocketClient::Init(MessageDispatcher* d, bool e) {
    dispatcher = d;
    encrypt = e;
    header.assign(kHeaderSize, 0);
    body.assign(kBodySize, 0);
    ring.assign(kRingSize, 0);
    ringRead = ringCount = ringWrite = 0;
    iv.assign(kAesBlockSize, 0);
}

// With async set, true only means that the attempt has started; the result comes as an event from
// Poll.
bool SocketClient::Connect(const std::string& h, int32_t p, bool async) {
    // Decides whether success is raised as connected or as reconnected.
    reconnecting = false;
    if (!ResolveHost(h)) return false;
    port = p;
    addressIndex = 0;
    return ConnectNext(async);
}

bool SocketClient::Reconnect(bool async) {
    reconnecting = true;
    // The empty name keeps the host of the last Connect, and the port is kept too. The name is
    // resolved again, so changed addresses are picked up.
    if (!ResolveHost(std::string())) return false;
    addressIndex = 0;
    return ConnectNext(async);
}

bool SocketClient::ResolveHost(const std::string& h) {
    if (!h.empty()) host = h;
    std::string error;
    addresses.clear();
    if (NetResolve(host, addresses, error)) return true;
    // Drops whatever a failed lookup may have left, so ConnectNext cannot use it. A failure
    // without an error text returns false and raises no event.
    addresses.clear();
    if (!error.empty()) {
        env().LogError("SocketClient: cannot resolve the host: " + error);
        if (dispatcher) dispatcher->RaiseError(1, WidenAscii(error));
    }
    return false;
}

bool SocketClient::CreateSocket(int family) {
    // An open socket of the right address family is reused; otherwise a new one takes its place.
    if (socket && socket->IsOpen() && socket->Family() == family) return true;
    std::string error;
    socket = TcpSocket::Create(family, error);
    if (!socket) {
        env().LogError("SocketClient: cannot create a socket: " + error);
        if (dispatcher) dispatcher->RaiseError(1, WidenAscii(error));
        return false;
    }
    return true;
}

void SocketClient::ResetFrameState() {
    headerRead = false;
    waitingForBody = false;
    frameLength = 0;
    frameType = 0;
    ringRead = ringCount = ringWrite = 0;
    unsent.clear();
    unsentPos = 0;
}

void SocketClient::OnConnected() {
    connected_ = true;
    // From here on sends and receives must return at once, because they run inside the caller's
    // Poll and SendFrame.
    socket->SetBlocking(false);
    // Bytes of an earlier connection would be read as this one's frames.
    ResetFrameState();
    nextCheck = env().RealTime() + kCheckInterval;
    lastReachability = env().Reachability();
}

// The asynchronous way starts just the address at addressIndex, and Poll moves the index on when
// that one fails. The other way finishes the connect before it returns.
bool SocketClient::ConnectNext(bool async) {
    if (addresses.empty()) return false;
    if (async) {
        const NetAddress& address = addresses[static_cast<size_t>(addressIndex)];
        // A socket whose connect failed cannot try again.
        CloseSocket();
        if (!CreateSocket(address.family)) return false;
        uint64_t attempt;
        {
            std::lock_guard<std::mutex> guard(shared->lock);
            // The state and the new number are set before ConnectAsync, because the completion may
            // run on another thread before that call returns.
            shared->connectState = 1;
            shared->completed = false;
            attempt = ++shared->attempt;
        }
        std::shared_ptr<Shared> state = shared;
        std::string error;
        bool started = socket->ConnectAsync(address, port, [state, attempt](bool connected, const std::string& e) {
            std::lock_guard<std::mutex> guard(state->lock);
            // An attempt that was replaced, timed out or abandoned has a different number or
            // state, so its late result is ignored.
            if (state->attempt != attempt || state->connectState != 1) return;
            state->completed = true;
            state->connected = connected;
            state->error = e;
        }, error);
        connectStart = env().RealTime();
        if (!started) {
            {
                std::lock_guard<std::mutex> guard(shared->lock);
                // Back to idle, so Poll does not report this attempt again; the error is raised
                // right here.
                shared->connectState = 0;
            }
            CloseSocket();
            env().LogError("SocketClient: connect failed: " + error);
            if (dispatcher) dispatcher->RaiseError(1, WidenAscii(error));
            return false;
        }
        return true;
    }
    for (const NetAddress& address : addresses) {
        CloseSocket();
        if (!CreateSocket(address.family)) return false;
        std::string error;
        if (!socket->Connect(address, port, error)) {
            CloseSocket();
            env().LogError("SocketClient: connect failed: " + error);
            if (dispatcher) dispatcher->RaiseError(1, WidenAscii(error));
            return false;
        }
        if (socket->IsConnected()) {
            // Comes before the event, so that a handler can already send: SendFrame refuses until
            // connected_ is set.
            OnConnected();
            if (dispatcher) {
                if (reconnecting) dispatcher->RaiseReconnected();
                else dispatcher->RaiseConnected();
            }
            return true;
        }
        CloseSocket();
    }
    return false;
}

// The state of the last operation, as the platform's socket keeps it: no
// system call per send.
bool SocketClient::IsConnected() const { return socket && socket->IsOpen() && connected_; }

bool SocketClient::IsConnecting() const {
    std::lock_guard<std::mutex> guard(shared->lock);
    return shared->connectState == 1;
}

// A frame is a 2-byte length, a flag byte, a sequence byte and a 4-byte type, 8 bytes in all, then
// the payload. The length counts the header too. The message must write exactly as many bytes as
// GetSize says, or the receiver would lose the start of the next frame. The output frame is
// assigned only on success.
bool SocketClient::BuildFrame(const NetMessage& message, uint8_t flag, uint8_t sequence,
                              std::vector<uint8_t>& frame, std::string& error) const {
    int32_t size = message.GetSize();
    uint32_t type = message.GetTypeId();
    if (size < 0) {
        error = "negative message size";
        return false;
    }
    // Computed in 64 bits, so a huge size cannot wrap round before it is compared with the limit.
    int64_t length = static_cast<int64_t>(size) + kHeaderSize;
    MemoryStream payload;
    // An empty payload is sent as a bare header even when encryption is on; ReceiveFrame likewise
    // decrypts only when there is a payload.
    if (encrypt && size > 0) {
        const std::vector<uint8_t>& key = LinkEncryptKey();
        if (!ValidKeyLength(key.size())) {
            error = "the encryption key text must encode to 16, 24 or 32 bytes";
            return false;
        }
        // If 20 bytes of message encrypt to 32, the frame is 8 + 16 + 32 = 56 bytes long.
        length = kHeaderSize + kAesBlockSize + static_cast<int64_t>(AesCbcEncryptedLength(static_cast<size_t>(size)));
        if (length > kMaxOutgoingLength) {
            error = "frame of " + std::to_string(length) + " bytes does not fit the 16-bit length";
            return false;
        }
        uint8_t frameIv[kAesBlockSize];
        // Each encrypted frame gets its own IV, sent in front of the ciphertext because the
        // receiver needs it to decrypt.
        AesGenerateIv(frameIv);
        payload.Write(frameIv, kAesBlockSize);
        MemoryStream encoding(static_cast<size_t>(size));
        {
            GameBinaryWriter writer(encoding);
            if (!message.Write(writer)) {
                error = "the message did not write";
                return false;
            }
        }
        auto cipher = CreateEncryptStream(payload, frameIv);
        // Checked before encrypting, since the frame length was worked out from the promised size.
        if (encoding.Position() != static_cast<size_t>(size)) {
            error = "the message wrote " + std::to_string(encoding.Position()) + " bytes, not its size " +
                    std::to_string(size);
            return false;
        }
        cipher->Write(encoding.GetBuffer(), encoding.Length());
        cipher->Close();
        // The header will carry the computed length, so the bytes really produced have to match
        // it.
        if (cipher->Failed() || static_cast<int64_t>(payload.Length()) + kHeaderSize != length) {
            error = "encryption failed";
            return false;
        }
    } else if (length > kMaxOutgoingLength) {
        error = "frame of " + std::to_string(length) + " bytes does not fit the 16-bit length";
        return false;
    }
    MemoryStream out(static_cast<size_t>(length));
    {
        GameBinaryWriter writer(out);
        GameBinaryWriter::WriteUInt16(&writer, static_cast<uint16_t>(length));
        GameBinaryWriter::WriteByte(&writer, flag);
        GameBinaryWriter::WriteByte(&writer, sequence);
        GameBinaryWriter::WriteUInt32(&writer, type);
        if (encrypt && size > 0) {
            writer.WriteBytes(std::span<const uint8_t>(payload.GetBuffer(), payload.Length()));
        } else if (!message.Write(writer)) {
            error = "the message did not write";
            return false;
        }
    }
    // Catches a plain message that wrote more or less than its size; the encrypted one was checked
    // above.
    if (static_cast<int64_t>(out.Position()) != length) {
        error = "the message wrote " + std::to_string(out.Position() - kHeaderSize) + " bytes, not its size " +
                std::to_string(size);
        return false;
    }
    frame = out.Bytes();
    return true;
}

// Returns true while the link is still usable, even if bytes remain, and false once a send error
// has closed it. When the socket is full the rest waits for the next call.
bool SocketClient::FlushUnsent() {
    while (unsentPos < unsent.size()) {
        int code = 0;
        size_t n = socket->Send(unsent.data() + unsentPos, unsent.size() - unsentPos, code);
        unsentPos += n;
        if (code == kNetWouldBlock) break;
        if (code != 0) {
            env().LogWarning("SocketClient: send failed with code " + std::to_string(code));
            Close();
            return false;
        }
        if (n == 0) break;
    }
    // Sent bytes stay at the front until everything is out. After 60 of 100 bytes unsentPos is 60
    // and 40 still count as unsent.
    if (unsentPos == unsent.size()) {
        unsent.clear();
        unsentPos = 0;
    }
    return true;
}

// True means sent or queued. A message that cannot be built is refused and the link stays open,
// while a send error or too long a queue closes it.
bool SocketClient::SendFrame(const NetMessage& message, uint8_t flag, uint8_t sequence) {
    if (!socket || !IsConnected()) return false;
    std::vector<uint8_t> frame;
    try {
        std::string error;
        if (!BuildFrame(message, flag, sequence, frame, error)) {
            env().LogError("SocketClient: frame not sent: " + error);
            return false;
        }
    } catch (const std::exception& e) {
        env().LogError(std::string("SocketClient: frame not sent: ") + e.what());
        return false;
    }
    // Bytes a short send left behind go first, so frames stay whole and in order.
    if (UnsentCount() + frame.size() > kMaxUnsent) {
        env().LogWarning("SocketClient: the server reads nothing; closing");
        // Decided before any byte of the new frame leaves. Closing also drops everything queued.
        Close();
        return false;
    }
    if (UnsentCount() == 0) {
        int code = 0;
        size_t n = socket->Send(frame.data(), frame.size(), code);
        if (code != 0 && code != kNetWouldBlock) {
            env().LogWarning("SocketClient: send failed with code " + std::to_string(code));
            Close();
            return false;
        }
        if (n < frame.size()) {
            // If the socket takes 30 of 100 bytes, the other 70 are kept. They must follow before
            // anything else, as the receiver already has the start of this frame.
            unsent.assign(frame.begin() + static_cast<ptrdiff_t>(n), frame.end());
            unsentPos = 0;
        }
        return true;
    }
    unsent.insert(unsent.end(), frame.begin(), frame.end());
    return FlushUnsent();
}

// Takes the result of an asynchronous connect, checks the link, sends what is left over, reads,
// and hands out the complete frames. Events are raised with the lock released, because a handler
// may call Connect or IsConnecting, which take the same lock.
void SocketClient::Poll() {
    int32_t report = 0;
    bool advance = false;
    std::string failure;
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        switch (shared->connectState) {
        case 1:
            if (shared->completed) {
                // Cleared so that one completion is handled once, even though the state may stay
                // at 1 for the next address.
                shared->completed = false;
                if (shared->connected) {
                    shared->connectState = 2;
                } else {
                    advance = true;
                    failure = shared->error;
                }
            }
            break;
        default:
            break;
        }
    }
    // Done outside the lock, since ConnectNext takes it again.
    if (advance) {
        if (!failure.empty()) env().LogWarning("SocketClient: connect failed: " + failure);
        CloseSocket();
        ++addressIndex;
        bool next = addressIndex < static_cast<int32_t>(addresses.size());
        if (!next || !ConnectNext(true)) {
            std::lock_guard<std::mutex> guard(shared->lock);
            // If the start failed inside ConnectNext, the state is already 0 and the error was
            // raised there, so 3 is set only when the state is still 1.
            if (shared->connectState == 1) shared->connectState = 3;
        }
    }
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        report = shared->connectState;
        // An outcome goes back to idle as it is read, so it is reported in a single poll.
        if (report == 2 || report == 3) shared->connectState = 0;
        // The time runs per address, as ConnectNext sets connectStart for each one. Raising the
        // attempt number shuts out a completion that arrives after the timeout. A timeout ends the
        // whole attempt without trying further addresses.
        if (report == 1 && env().RealTime() > connectStart + kConnectTimeout) {
            shared->connectState = 0;
            ++shared->attempt;
            report = 4;
        }
    }
    if (report == 2) {
        OnConnected();
        if (dispatcher) {
            if (reconnecting) dispatcher->RaiseReconnected();
            else dispatcher->RaiseConnected();
        }
    } else if (report == 3) {
        if (dispatcher) dispatcher->RaiseError(1, Text());
    } else if (report == 4) {
        CloseSocket();
        if (dispatcher) dispatcher->RaiseError(1, Text());
    }

    // Asked again here, because a handler of the events above may have closed the link.
    if (socket && IsConnected()) {
        double now = env().RealTime();
        if (now >= nextCheck) {
            int32_t reachability = env().Reachability();
            if (!IsSocketAlive() || reachability == 0) {
                Close();
                // Complete frames already in the ring are still handed out, after the closed
                // event.
                ProcessFrames();
                return;
            }
            if (reachability != lastReachability) lastReachability = reachability;
            // Keeps a steady beat, but does not catch up on missed checks. With an interval of 5
            // and a check due at 10, a poll at 11 sets 15; a poll at 18 would also give 15, which
            // is past, so it sets 23.
            nextCheck += kCheckInterval;
            if (nextCheck < now) nextCheck = now + kCheckInterval;
        }
        // A failed flush has closed and released the socket, so reading is skipped then.
        if (FlushUnsent()) PumpSocket();
    }
    ProcessFrames();
}

bool SocketClient::IsSocketAlive() {
    bool failed = false;
    bool readable = socket->PollReadable(1, failed);
    if (failed) return false;
    if (!readable) return true;
    // A TCP socket that is readable but has no bytes waiting has been closed by the other side.
    return socket->Available() > 0;
}

void SocketClient::PumpSocket() {
    int n = socket->Available();
    if (n <= 0) return;
    // Read what fits; the rest waits in the socket for a later poll.
    n = std::min(n, kRingSize - ringCount);
    while (n > 0) {
        // A read cannot run past the end of the ring, so it may take two rounds. In a ring of 100
        // with ringWrite at 90, 30 bytes go in as 10 at the end and 20 at the front.
        int32_t space = std::min(n, kRingSize - ringWrite);
        int code = 0;
        size_t got = socket->Receive(ring.data() + ringWrite, static_cast<size_t>(space), code);
        if (code != 0 && code != kNetWouldBlock) {
            env().LogWarning("SocketClient: receive failed with code " + std::to_string(code));
        }
        if (got == 0) return;
        ringCount += static_cast<int32_t>(got);
        ringWrite = (ringWrite + static_cast<int32_t>(got)) % kRingSize;
        n -= static_cast<int32_t>(got);
        if (static_cast<int32_t>(got) < space) return;
    }
}

// Feeds the ring from memory instead of the socket and handles the frames at once. It takes only
// what fits and returns that number, so the caller must offer the rest again.
size_t SocketClient::ReceiveBytes(const uint8_t* data, size_t count) {
    if (ring.empty()) return 0;
    size_t taken = std::min(count, static_cast<size_t>(kRingSize - ringCount));
    for (size_t i = 0; i < taken; ++i) {
        ring[static_cast<size_t>(ringWrite)] = data[i];
        ringWrite = (ringWrite + 1) % kRingSize;
    }
    ringCount += static_cast<int32_t>(taken);
    ProcessFrames();
    return taken;
}

// All or nothing: with too few bytes it returns false and leaves the ring as it was. In a ring of
// 100 with ringRead at 95, 8 bytes are copied as 5 from the end and 3 from the front.
bool SocketClient::ReadFromRing(uint8_t* target, int32_t count) {
    if (ringCount < count) return false;
    int32_t first = std::min(count, kRingSize - ringRead);
    std::memcpy(target, ring.data() + ringRead, static_cast<size_t>(first));
    if (count > first) std::memcpy(target + first, ring.data(), static_cast<size_t>(count - first));
    ringRead = (ringRead + count) % kRingSize;
    ringCount -= count;
    return true;
}

// Handles frames until the bytes run out. The header leaves the ring before its body is complete,
// and headerRead remembers that between polls, so the next call goes on with the body.
void SocketClient::ProcessFrames() {
    if (ring.empty()) return;
    for (;;) {
        if (!headerRead && !ReadHeader()) return;
        if (!headerRead) return; // a bad length closed the link
        if (!ReceiveFrame()) return;
    }
}

bool SocketClient::ReadHeader() {
    if (!ReadFromRing(header.data(), kHeaderSize)) return false;
    // A received header is read as a 4-byte length and a 4-byte type, unlike a sent one, whose
    // first four bytes are split into length, flag and sequence.
    frameLength = ReadInt32LE(header.data());
    frameType = ReadInt32LE(header.data() + 4);
    // Keeps the payload within the body buffer, which ReceiveFrame fills without a further check.
    // The IV goes into a buffer of its own, hence the extra block when encryption is on.
    int32_t longest = kHeaderSize + kBodySize + (encrypt ? kAesBlockSize : 0);
    if (frameLength < kHeaderSize || frameLength > longest) {
        // The stream is out of step: nothing after this header can be trusted.
        int32_t length = frameLength;
        env().LogError("SocketClient: received a frame length of " + std::to_string(length));
        // Cleared before the events, so a handler that comes back into this object finds no
        // half-read frame.
        headerRead = false;
        frameLength = 0;
        ringRead = ringCount = ringWrite = 0;
        if (dispatcher) dispatcher->RaiseError(1, DecimalText(length));
        Close();
        return false;
    }
    headerRead = true;
    return true;
}

// Returns false only while the body is incomplete. A dropped frame returns true, because its bytes
// are out of the ring and the next header can be read.
bool SocketClient::ReceiveFrame() {
    int32_t payload = frameLength - kHeaderSize;
    bool bad = false;
    if (payload > 0) {
        if (ringCount < payload) {
            waitingForBody = true;
            return false;
        }
        waitingForBody = false;
        if (encrypt) {
            // The least is an IV and one block, 32 bytes. A payload of 40 leaves 24 after the IV,
            // which is not a multiple of 16, so it is dropped; 48 leaves two blocks and passes.
            if (payload < 2 * kAesBlockSize || (payload - kAesBlockSize) % kAesBlockSize != 0) {
                // No IV and whole blocks: skip the bytes, drop the frame.
                bad = true;
                ringRead = (ringRead + payload) % kRingSize;
                ringCount -= payload;
                payload = 0;
            } else {
                ReadFromRing(iv.data(), kAesBlockSize);
                payload -= kAesBlockSize;
                ReadFromRing(body.data(), payload);
            }
        } else {
            ReadFromRing(body.data(), payload);
        }
    }
    int32_t type = frameType;
    // Cleared before the frame is decrypted or dispatched, so the next header is expected however
    // this frame ends.
    frameLength = 0;
    headerRead = false;
    if (bad) {
        env().LogError("SocketClient: dropped an encrypted frame of no whole block, type " + std::to_string(type));
        return true;
    }
    if (payload >= 1 && encrypt) {
        const std::vector<uint8_t>& key = LinkDecryptKey();
        if (!ValidKeyLength(key.size())) {
            env().LogError("SocketClient: dropped a frame: the decryption key text must encode to 16, 24 or 32 bytes");
            return true;
        }
        // The cipher reads from bodyStream while the plain text goes to plain and then to
        // plainStream, so neither overwrites the other.
        auto cipher = CreateDecryptStream(FrameStream(body.data(), static_cast<size_t>(payload)), iv.data());
        size_t stored = 0;
        for (;;) {
            size_t n = cipher->Read(chunk.data(), chunk.size());
            if (n == 0) break;
            // Limits the copy to the room left in plain.
            size_t keep = std::min(n, plain.size() - stored);
            std::memcpy(plain.data() + stored, chunk.data(), keep);
            stored += keep;
        }
        // Known only after reading to the end, so nothing is dispatched before this check.
        if (cipher->Failed()) {
            env().LogError("SocketClient: dropped a frame that does not decrypt (wrong key or bad padding), type " +
                           std::to_string(type));
            return true;
        }
        Dispatch(type, FrameStream(plain.data(), stored));
    } else {
        // A frame with a header alone is dispatched too, with an empty stream.
        Dispatch(type, FrameStream(body.data(), static_cast<size_t>(std::max(payload, 0))));
    }
    return true;
}

// One reused stream over a frame's bytes: no allocation once it has grown.
MemoryStream& SocketClient::FrameStream(const uint8_t* data, size_t count) {
    // The address of the data picks the stream. The returned stream is valid until the next call
    // with the same buffer.
    MemoryStream& stream = (data == body.data()) ? bodyStream : plainStream;
    stream.SetPosition(0);
    // The length is set before the copy, so the buffer has room for the bytes.
    stream.SetLength(count);
    if (count) std::memcpy(stream.GetBuffer(), data, count);
    return stream;
}

// Exceptions from reading or handling a message end here, so one bad message does not stop
// ProcessFrames from going on to the next frame.
void SocketClient::Dispatch(int32_t typeId, Stream& payload) {
    if (!dispatcher) return;
    try {
        if (!dispatcher->Dispatch(static_cast<uint32_t>(typeId), payload)) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%08X", static_cast<uint32_t>(typeId));
            env().LogWarning(std::string("SocketClient: dropped a frame of type ") + hex +
                             " (unknown, or its payload does not read)");
        }
    } catch (const std::exception& e) {
        env().LogError(std::string("SocketClient: a received message failed: ") + e.what());
    } catch (...) {
        env().LogError("SocketClient: a received message failed");
    }
}

// Releases the socket without an event, for use between connection attempts; Close is the one that
// tells the dispatcher.
void SocketClient::CloseSocket() {
    connected_ = false;
    if (!socket) return;
    socket->Close();
    socket.reset();
}

void SocketClient::Close() {
    CloseSocket();
    unsent.clear();
    unsentPos = 0;
    // Raised last, when the socket and the queue are already gone, so a handler sees a closed
    // link. Bytes in the ring are kept until the next connection resets them.
    if (dispatcher) dispatcher->RaiseClosed();
}

} // namespace zz::game
