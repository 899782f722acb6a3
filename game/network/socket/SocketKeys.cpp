// The shared keys of the link: the build's key texts until a caller sets
// others. Never logged.
#include <mutex>
#include <string>
#include <vector>

#include "game/network/socket/SocketClient.h"

namespace zz::game {

extern const uint8_t kLinkEncryptKey[];
extern const size_t kLinkEncryptKeyLength;
extern const uint8_t kLinkDecryptKey[];
extern const size_t kLinkDecryptKeyLength;

namespace {
struct Keys {
    // The pointer pair picks the vector's range constructor, since pointers cannot become uint8_t
    // list elements, so the bytes are copied.
    std::vector<uint8_t> encrypt{kLinkEncryptKey, kLinkEncryptKey + kLinkEncryptKeyLength};
    std::vector<uint8_t> decrypt{kLinkDecryptKey, kLinkDecryptKey + kLinkDecryptKeyLength};
};
} // namespace

// Built on first use, not at start-up, so a caller running in another static initialiser still
// finds the object constructed.
static Keys& LinkKeys() {
    static Keys keys;
    return keys;
}

// A reference to the live vector: a later SetKeys shows through it and may move the bytes, so
// don't keep data pointers.
const std::vector<uint8_t>& LinkEncryptKey() { return LinkKeys().encrypt; }
const std::vector<uint8_t>& LinkDecryptKey() { return LinkKeys().decrypt; }

void SocketClient::SetKeys(const std::string& encryptKey, const std::string& decryptKey) {
    LinkKeys().encrypt.assign(encryptKey.begin(), encryptKey.end());
    LinkKeys().decrypt.assign(decryptKey.begin(), decryptKey.end());
}

void SocketClient::RestoreBuildKeys() {
    LinkKeys().encrypt.assign(kLinkEncryptKey, kLinkEncryptKey + kLinkEncryptKeyLength);
    LinkKeys().decrypt.assign(kLinkDecryptKey, kLinkDecryptKey + kLinkDecryptKeyLength);
}

} // namespace zz::game
