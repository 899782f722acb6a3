/*
 * Drives the scripted peer over one loopback TCP connection, where a request is one line of JSON
 * and its answer one line of text. An operation builds its JSON, passes it to Call for the round
 * trip and hands the answer to Parse, which strips the status word or throws. Results then go
 * through FromHex for bytes or ReadFrames for frames. Requests carry no ids, so an answer belongs
 * to a request only by order: one must be read before the next line is sent. The constructor has
 * to connect first, as Call refuses to work without the socket.
 */
#include "tests/support/net/LinkPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/http/LocalHttpServer.h"

namespace zz::test {

Bytes FromHex(const std::string& hex) {
    Bytes out;
    // Only whole pairs are read, so an empty string gives no bytes and a trailing single digit is
    // ignored. "0aff" becomes 10, 255; a pair such as "zz" makes std::stoi throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        // High half first, the order FromHex reads: 0xaf gives "af".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

namespace {

std::string FramesJson(const std::vector<PeerFrame>& frames) {
    std::string s = "[";
    for (size_t i = 0; i < frames.size(); ++i) {
        const PeerFrame& f = frames[i];
        if (i) s += ",";
        s += "{\"type\":" + std::to_string(f.type) + ",\"payload\":\"" + ToHex(f.payload) + "\"";
        if (f.encrypt) s += ",\"encrypt\":true";
        if (f.iv) s += ",\"iv\":\"" + ToHex(*f.iv) + "\"";
        if (f.key) s += ",\"key\":\"" + ToHex(*f.key) + "\"";
        // The test is on the optional holding a value, so an explicit length of 0 is still
        // written, while an unset one leaves the key out.
        if (f.length) s += ",\"length\":" + std::to_string(*f.length);
        s += "}";
    }
    return s + "]";
}

// The value after "ok", or the frames after "frames"; "error ..." throws.
std::string Parse(const std::string& line) {
    if (line.rfind("error", 0) == 0) throw std::runtime_error("peer: " + line);
    if (line == "ok") return std::string();
    if (line.rfind("ok ", 0) == 0) return line.substr(3);
    // A bare "frames" (6 characters) means no frames; otherwise the word and the space after it, 7
    // characters, are dropped.
    if (line.rfind("frames", 0) == 0) return line.size() > 6 ? line.substr(7) : std::string();
    throw std::runtime_error("peer answer not understood: " + line);
}

std::vector<ClientFrame> ReadFrames(const std::string& text) {
    std::vector<ClientFrame> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(at, end - at);
        // After the last item end equals the text's size, so this steps past it and ends the loop.
        at = end + 1;
        std::vector<std::string> f;
        size_t p = 0;
        for (;;) {
            size_t c = item.find(':', p);
            // Empty fields are kept: "8:0:1:3::" still splits into six, so a frame without payload
            // bytes passes the count check below.
            f.push_back(item.substr(p, c == std::string::npos ? std::string::npos : c - p));
            if (c == std::string::npos) break;
            p = c + 1;
        }
        if (f.size() != 6) throw std::runtime_error("peer frame not understood: " + item);
        ClientFrame c;
        c.length = std::stoi(f[0]);
        c.flag = std::stoi(f[1]);
        c.seq = std::stoi(f[2]);
        // Read as unsigned long because a type above 2147483647 would not fit std::stoi.
        c.type = static_cast<uint32_t>(std::stoul(f[3]));
        c.payload = FromHex(f[4]);
        c.raw = FromHex(f[5]);
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace

LinkPeer::LinkPeer() {
    server_ = std::make_unique<LocalHttpServer>("/tmp", false, ZZ_LINK_PEER, false);
    // On this and the next early return control_ stays -1, so IsRunning gives false and a later
    // Call throws.
    if (!server_->IsRunning()) return;
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(server_->Port()));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return;
    }
    // Must be set before the port request below, since Call checks control_.
    control_ = fd;
    gamePort_ = std::stoi(Parse(Call("{\"op\":\"port\"}")));
}

LinkPeer::~LinkPeer() {
    // The body runs before the members are destroyed, so the connection closes while server_ still
    // exists.
    if (control_ >= 0) ::close(control_);
}

std::string LinkPeer::Call(const std::string& line) {
    if (control_ < 0) throw std::runtime_error("peer not running");
    std::string out = line + "\n";
    size_t at = 0;
    while (at < out.size()) {
        // send may take only part of the line, hence the loop. MSG_NOSIGNAL turns a vanished peer
        // into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(control_, out.data() + at, out.size() - at, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("peer control channel lost");
        at += static_cast<size_t>(n);
    }
    for (;;) {
        // An answer can arrive in several pieces, so bytes gather in buffer_ until a newline shows
        // up. Whatever follows that newline stays there for the next call.
        size_t nl = buffer_.find('\n');
        if (nl != std::string::npos) {
            std::string answer = buffer_.substr(0, nl);
            buffer_.erase(0, nl + 1);
            return answer;
        }
        char chunk[65536];
        ssize_t n = ::recv(control_, chunk, sizeof chunk, 0);
        // Zero means the peer closed the connection, a negative value that the receive failed;
        // neither can complete the line.
        if (n <= 0) throw std::runtime_error("peer control channel lost");
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

void LinkPeer::Keys(const Bytes& enc, const Bytes& dec) {
    Parse(Call("{\"op\":\"keys\",\"enc\":\"" + ToHex(enc) + "\",\"dec\":\"" + ToHex(dec) + "\"}"));
}

bool LinkPeer::WaitClient(double timeout) {
    // An error answer, a lost channel and a peer that never started all come out as false.
    try {
        Parse(Call("{\"op\":\"wait_client\",\"timeout\":" + std::to_string(timeout) + "}"));
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

int LinkPeer::Connections() { return std::stoi(Parse(Call("{\"op\":\"connections\"}"))); }

Bytes LinkPeer::Build(const std::vector<PeerFrame>& frames) {
    return FromHex(Parse(Call("{\"op\":\"build\",\"frames\":" + FramesJson(frames) + "}")));
}

void LinkPeer::Write(const Bytes& bytes, const std::vector<int>& pieces) {
    std::string list = "[";
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i) list += ',';
        list += std::to_string(pieces[i]);
    }
    // The list is still open here and its bracket is closed by the last literal: pieces 3 and 2
    // give "[3,2" and then "]}".
    Parse(Call("{\"op\":\"write\",\"hex\":\"" + ToHex(bytes) + "\",\"pieces\":" + list + "]}"));
}

void LinkPeer::Send(const std::vector<PeerFrame>& frames, int chunks, int seed) {
    Parse(Call("{\"op\":\"send\",\"frames\":" + FramesJson(frames) + ",\"chunks\":" + std::to_string(chunks) +
               ",\"seed\":" + std::to_string(seed) + "}"));
}

std::vector<ClientFrame> LinkPeer::Recv(int count, double timeout) {
    return ReadFrames(Parse(Call("{\"op\":\"recv\",\"count\":" + std::to_string(count) +
                                 ",\"timeout\":" + std::to_string(timeout) + "}")));
}

void LinkPeer::StartAnswer(uint32_t request, uint32_t reply, int count, const Bytes& payload) {
    // Returns once the peer has acknowledged the request; the frames are fetched by Answered in a
    // round trip of its own, so other calls can run in between.
    Parse(Call("{\"op\":\"answer\",\"request\":" + std::to_string(request) + ",\"reply\":" + std::to_string(reply) +
               ",\"count\":" + std::to_string(count) + ",\"payload\":\"" + ToHex(payload) + "\"}"));
}

std::vector<ClientFrame> LinkPeer::Answered(double timeout) {
    return ReadFrames(Parse(Call("{\"op\":\"answered\",\"timeout\":" + std::to_string(timeout) + "}")));
}

void LinkPeer::CloseClient() { Parse(Call("{\"op\":\"close\"}")); }

} // namespace zz::test
