#pragma once
// The test's side of the scripted match server (link_peer.py): starts it,
// and drives it over its control channel. Every call waits for the peer's
// answer; an answer with an error throws std::runtime_error.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LocalHttpServer;

namespace zz::test {

using Bytes = std::vector<uint8_t>;

Bytes FromHex(const std::string& hex);
std::string ToHex(const Bytes& bytes);

// A frame the peer sends: Int32 length (the true one unless given), Int32
// type, payload; encrypted with the peer's key (or `key`) when asked.
struct PeerFrame {
    uint32_t type = 0;
    Bytes payload;
    bool encrypt = false;
    std::optional<Bytes> iv;
    std::optional<Bytes> key;
    std::optional<int64_t> length;
};

// A frame the peer received, its payload decrypted when the peer has a key.
struct ClientFrame {
    int32_t length = 0;
    int32_t flag = 0;
    int32_t seq = 0;
    uint32_t type = 0;
    Bytes payload;
    Bytes raw;
};

class LinkPeer {
public:
    LinkPeer();
    ~LinkPeer();
    bool IsRunning() const { return control_ >= 0; }
    int GamePort() const { return gamePort_; }

    // enc: the key of frames the peer sends; dec: of frames it receives.
    void Keys(const Bytes& enc, const Bytes& dec);
    bool WaitClient(double timeout = 5);
    int Connections();
    Bytes Build(const std::vector<PeerFrame>& frames);
    void Write(const Bytes& bytes, const std::vector<int>& pieces = {});
    void Send(const std::vector<PeerFrame>& frames, int chunks = 1, int seed = 1);
    std::vector<ClientFrame> Recv(int count, double timeout = 5);
    void StartAnswer(uint32_t request, uint32_t reply, int count, const Bytes& payload = {});
    std::vector<ClientFrame> Answered(double timeout = 30);
    void CloseClient();

    // One raw control line (a JSON object) and the peer's answer line.
    std::string Call(const std::string& line);

private:
    std::unique_ptr<LocalHttpServer> server_;
    int control_ = -1;
    int gamePort_ = 0;
    std::string buffer_;
};

} // namespace zz::test
