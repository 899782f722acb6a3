#pragma once
// The framed TCP connection to the match server. Frames to the server: a
// UInt16 total length, a flag byte, a sequence byte and the UInt32 type id,
// then the payload; frames from it: an Int32 length and an Int32 type id.
// With encryption a payload is a fresh 16-byte IV and the AES-CBC (PKCS#7)
// ciphertext of the message's encoding, one key per direction; an empty
// encoding goes as the bare header.
//
// Everything runs on the main thread through Poll, except the completion of
// an asynchronous connect, which only records its outcome under the lock;
// Poll reports it. Received frames are dispatched from Poll.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/network/encoding/MemoryStream.h"
#include "game/network/encoding/Stream.h"
#include "game/network/messages/MessageDispatcher.h"
#include "platform/crypto/Aes.h"
#include "platform/net/TcpSocket.h"

namespace zz::game {

class SocketEnvironment;

class SocketClient {
public:
    static constexpr int32_t kBodySize = 32768;
    static constexpr int32_t kRingSize = 65560;
    static constexpr int32_t kChunkSize = 1024;
    static constexpr int32_t kHeaderSize = 8;
    static constexpr int32_t kMaxOutgoingLength = 65535;
    static constexpr double kConnectTimeout = 10.0;
    static constexpr double kCheckInterval = 1.0;
    // Unsent bytes kept past this close the connection: the peer reads nothing.
    static constexpr size_t kMaxUnsent = 1 << 20;

    explicit SocketClient(SocketEnvironment* environment = nullptr);
    ~SocketClient();
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    void Init(MessageDispatcher* dispatcher, bool encrypt);
    bool Connect(const std::string& host, int32_t port, bool async);
    bool Reconnect(bool async);
    bool SendFrame(const NetMessage& message, uint8_t flag, uint8_t sequence);
    void Poll();
    void Close();
    bool IsConnected() const;
    bool IsConnecting() const;

    // The keys of both directions, shared by every client; by default the
    // build's key texts. Each must be 16, 24 or 32 bytes for encryption.
    static void SetKeys(const std::string& encryptKey, const std::string& decryptKey);
    static void RestoreBuildKeys();

    // Cipher streams: writes through the encrypt stream leave as ciphertext
    // (Close writes the padded last block); reads of the decrypt stream give
    // plain text, and Failed() tells a bad padding or a cut block.
    class CipherStream : public Stream {
    public:
        CipherStream(Stream& inner, bool encrypt, const std::vector<uint8_t>& key, const uint8_t iv[kAesBlockSize]);
        size_t Read(uint8_t* destination, size_t count) override;
        void Write(const uint8_t* source, size_t count) override;
        void Close();
        bool Failed() const { return failed_; }
        bool Valid() const { return cipher_.Valid(); }

    private:
        Stream& inner_;
        AesCbcCipher cipher_;
        std::vector<uint8_t> out_;
        size_t outPos_ = 0;
        bool ended_ = false;
        bool failed_ = false;
    };
    static std::unique_ptr<CipherStream> CreateEncryptStream(Stream& stream, const uint8_t iv[kAesBlockSize]);
    static std::unique_ptr<CipherStream> CreateDecryptStream(Stream& stream, const uint8_t iv[kAesBlockSize]);

    // Bytes of a frame to the server, as SendFrame sends them; false (with
    // `error`) for a frame that cannot go out.
    bool BuildFrame(const NetMessage& message, uint8_t flag, uint8_t sequence, std::vector<uint8_t>& frame,
                    std::string& error) const;

    // Hands bytes to the frame reader as if the socket gave them (the
    // frame-reader fuzz target); returns how many fitted the ring.
    size_t ReceiveBytes(const uint8_t* data, size_t count);

    // For tests and the link overlay.
    int32_t RingCount() const { return ringCount; }
    size_t UnsentCount() const { return unsent.size() - unsentPos; }
    int32_t LastReachability() const { return lastReachability; }

private:
    struct Shared;

    bool ResolveHost(const std::string& host);
    bool CreateSocket(int family);
    bool ConnectNext(bool async);
    void OnConnected();
    bool FlushUnsent();
    bool IsSocketAlive();
    void PumpSocket();
    bool ReadFromRing(uint8_t* target, int32_t count);
    void ProcessFrames();
    bool ReadHeader();
    bool ReceiveFrame();
    void Dispatch(int32_t typeId, Stream& payload);
    MemoryStream& FrameStream(const uint8_t* data, size_t count);
    void CloseSocket();
    void ResetFrameState();

    SocketEnvironment& env() const;

    SocketEnvironment* environment_;
    std::string host;
    std::vector<NetAddress> addresses;
    int32_t addressIndex = 0;
    int32_t port = 0;
    std::unique_ptr<TcpSocket> socket;
    MessageDispatcher* dispatcher = nullptr;
    bool reconnecting = false;
    std::shared_ptr<Shared> shared;
    double connectStart = 0;
    bool headerRead = false;
    std::vector<uint8_t> header;
    int32_t frameLength = 0;
    int32_t frameType = 0;
    bool encrypt = false;
    std::vector<uint8_t> iv;
    std::vector<uint8_t> body;
    double nextCheck = 0;
    std::vector<uint8_t> ring;
    int32_t ringRead = 0;
    int32_t ringCount = 0;
    int32_t ringWrite = 0;
    int32_t lastReachability = 0;
    std::vector<uint8_t> plain;
    std::vector<uint8_t> chunk;
    bool waitingForBody = false;
    std::vector<uint8_t> unsent;
    size_t unsentPos = 0;
    bool connected_ = false;
    MemoryStream bodyStream;
    MemoryStream plainStream;
};

} // namespace zz::game
