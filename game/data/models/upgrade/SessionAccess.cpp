#include "game/data/models/upgrade/SessionAccess.h"

#include <string>

#include "engine-api/Debug.h"
#include "game/network/encoding/KernelErrors.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game {
namespace {

class NoSession final : public ISessionAccess {
public:
    Text GetPlayerId() override { return Text(); }
    int32_t GetArrayValue(int32_t index) override {
        throw IndexOutOfRangeError("SessionManager.GetArrayValue: no material " + std::to_string(index));
    }
    int32_t GetValueA() override { return 0; }
};

NoSession s_NoSession;
ISessionAccess* s_Session = nullptr;

} // namespace

void SessionAccess::Install(ISessionAccess* session) {
    // A second session would silently replace the first one's answers.
    static bool warned = false;
    // Installing the same session again passes silently; to change sessions, install null first.
    if (session == nullptr || s_Session == nullptr || s_Session == session) {
        s_Session = session;
        return;
    }
    if (!warned) {
        warned = true;
        ZazavEngine::Debug::LogWarning(script::StringNew(kSecondSessionWarning));
    }
}

bool SessionAccess::IsInstalled() { return s_Session != nullptr; }

ISessionAccess& SessionAccess::Get() { return s_Session != nullptr ? *s_Session : s_NoSession; }

} // namespace zz::game
