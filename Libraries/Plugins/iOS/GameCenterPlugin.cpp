// Game Center sign-in and identity verification for scripts. Every answer is
// one message to the caller's (object, method): empty, or the verification's
// six parts as JSON. The handlers hold the local player weakly.

#include <memory>
#include <string>

#include "Libraries/Plugins/iOS/PluginEntryPoints.h"
#include "Libraries/Plugins/iOS/TQUtils.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/GameKit.h"
#include "platform/ios/HostApplication.h"

namespace
{
// Packs three bytes at a time into 24 bits and writes them as four characters, with "=" where the
// last group is short. The single byte 0x4D becomes 0x4D0000, whose top two groups of six bits are
// 19 and 16, so the result is "TQ==". Null data gives an empty string.
std::string Base64(const std::shared_ptr<NSData>& data)
{
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    if (!data)
        return out;
    const uint8_t* b = data->bytes();
    size_t n = data->length();
    for (size_t i = 0; i < n; i += 3)
    {
        uint32_t v = uint32_t(b[i]) << 16;
        if (i + 1 < n)
            v |= uint32_t(b[i + 1]) << 8;
        if (i + 2 < n)
            v |= b[i + 2];
        out.push_back(table[v >> 18 & 63]);
        out.push_back(table[v >> 12 & 63]);
        out.push_back(i + 1 < n ? table[v >> 6 & 63] : '=');
        out.push_back(i + 2 < n ? table[v & 63] : '=');
    }
    return out;
}

// A missing error or description becomes "(null)", so the log calls have text to print.
std::string Description(const std::shared_ptr<NSError>& error)
{
    auto text = error ? error->localizedDescription() : nullptr;
    return text ? text->str() : std::string("(null)");
}

std::string BundleIdentifier()
{
    return GetDeviceProfile().bundleIdentifier;
}
} // namespace

// The two names are copied into strings because the handler outlives this call and the script's
// pointers may not. The message is empty whatever the outcome, so the script has to ask
// _GKIsAuthenticated afterwards. GameKit may run the handler again when the sign-in state changes,
// and each run sends another message.
extern "C" void _GKInitialize(const char* objectName, const char* methodName)
{
    TQUtils::logInfo("_GKInitialize");
    std::string object = TQUtils::createNSString(objectName), method = TQUtils::createNSString(methodName);
    std::shared_ptr<GKLocalPlayer> player = GKLocalPlayer::localPlayer();
    // The player keeps the handler, so a strong reference inside it would keep the player alive
    // through its own handler.
    std::weak_ptr<GKLocalPlayer> weakPlayer = player;
    player->setAuthenticateHandler([weakPlayer, object, method](const std::shared_ptr<UIViewController>& controller,
                                                                const std::shared_ptr<NSError>& error) {
        auto local = weakPlayer.lock();
        if (controller)
            TQUtils::logInfo("view controller"); // the login screen is not shown
        else if (local && local->isAuthenticated())
            TQUtils::logInfo("localPlayer.isAuthenticated");
        else if (error)
            TQUtils::logInfo("[disable game center] %s", Description(error).c_str());
        else
            TQUtils::logInfo("disable game center");
        TQUtils::sendMessage_to_withMethod("", object, method);
    });
}

extern "C" bool _GKIsAuthenticated(void)
{
    auto player = GKLocalPlayer::localPlayer();
    return player && player->isAuthenticated();
}

// Each path ends in one message: empty when the player is not signed in, the request fails or the
// JSON cannot be made, otherwise the JSON. The script can thus wait for its answer without telling
// these failures apart; only the log does.
extern "C" void _GKVerificationSignature(const char* objectName, const char* methodName)
{
    TQUtils::logInfo("_GKVerificationSignature");
    std::string object = TQUtils::createNSString(objectName), method = TQUtils::createNSString(methodName);
    std::shared_ptr<GKLocalPlayer> player = GKLocalPlayer::localPlayer();
    // Answered at once, before any request is made.
    if (!player || !player->isAuthenticated())
    {
        TQUtils::logInfo("localPlayer.isAuthenticated no");
        TQUtils::sendMessage_to_withMethod("", object, method);
        return;
    }
    std::weak_ptr<GKLocalPlayer> weakPlayer = player;
    player->generateIdentityVerificationSignatureWithCompletionHandler(
        [weakPlayer, object, method](const std::shared_ptr<NSURL>& publicKeyUrl, const std::shared_ptr<NSData>& signature,
                                     const std::shared_ptr<NSData>& salt, uint64_t timestamp,
                                     const std::shared_ptr<NSError>& error) {
            if (error)
            {
                TQUtils::logInfo("[failed to generate identity verification signature] %s", Description(error).c_str());
                TQUtils::sendMessage_to_withMethod("", object, method);
                return;
            }
            // If the player is gone by now, playerId stays null and the request ends with the
            // empty answer below.
            auto local = weakPlayer.lock();
            auto playerId = local ? local->playerID() : nullptr;
            auto answer = std::make_shared<NSDictionary>();
            auto str = [](const std::string& s) { return std::make_shared<NSString>(s); };
            // A missing URL is sent as an empty string and does not fail the answer; missing
            // signature or salt data does the same through Base64.
            answer->setObject("publicKeyUrl", str(publicKeyUrl ? publicKeyUrl->absoluteString() : std::string()));
            // Sent as decimal text, so that a reader which holds JSON numbers as doubles cannot
            // round it; the signature check needs the exact value.
            answer->setObject("timestamp", str(std::to_string(static_cast<unsigned long long>(timestamp))));
            answer->setObject("signature", str(Base64(signature)));
            answer->setObject("salt", str(Base64(salt)));
            // A value the serialiser cannot take (no player id) fails the answer, as the platform's would.
            answer->setObject("playerID", playerId ? id(playerId) : id());
            // The signature covers the bundle identifier along with the player id, timestamp and
            // salt, so whoever verifies it needs this value too.
            answer->setObject("bundleID", str(BundleIdentifier()));
            std::string json, failure;
            if (!TQUtils::TryJsonFromDictionary(answer, json, failure))
            {
                NSLog("%s ***** dataWithJson error: %@", "_GKVerificationSignature_block_invoke", failure.c_str());
                TQUtils::sendMessage_to_withMethod("", object, method);
                return;
            }
            TQUtils::sendMessage_to_withMethod(json, object, method);
        });
}
