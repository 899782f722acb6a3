/*
 * Backs the socket code's environment and session services with the engine's clock, reachability,
 * logging, event bus, pause state and error reports. RegisterLinkClasses has to run first: it
 * registers the host class, turns the availability flag on and installs the environment. Before
 * that, DefaultSessionServices hands out the null services; afterwards it also tries to create the
 * host object, whose Update steps the session objects.
 */
#include "game/network/socket/LinkEngine.h"

#include "engine-api/Application.h"
#include "engine-api/GameObject.h"
#include "engine-api/TimeScreen.h"
#include "game/flow/EventBus.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/flow/SessionErrors.h"
#include "game/network/socket/MatchNetClient.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game {

namespace {
// These live for the whole program and are handed out by address, so callers must not delete them.
EngineSocketEnvironment g_engineEnvironment;
EngineSessionServices g_engineServices;
NullSessionServices g_nullServices;

// Works per UTF-16 unit: ASCII passes through and anything else becomes '?', so a character stored
// as a surrogate pair turns into two of them.
std::string Narrow(const Text& text) {
    std::string s;
    for (char16_t c : text) s.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return s;
}
} // namespace

double EngineSocketEnvironment::RealTime() { return ZazavEngine::Time::get_realtimeSinceStartup(); }
int32_t EngineSocketEnvironment::Reachability() { return ZazavEngine::Application::get_internetReachability(); }
void EngineSocketEnvironment::LogWarning(const std::string& text) { GameDebug::LogWarning(text.c_str()); }
void EngineSocketEnvironment::LogError(const std::string& text) { GameDebug::LogError(text.c_str()); }

void EngineSessionServices::PostEvent(int32_t id, const std::vector<int32_t>& arguments) {
    if (arguments.empty()) {
        EventBus::get_Instance()->Post(id, EventBus::EmptyArgs());
        return;
    }
    // The array holds object references, so each integer is boxed first: arguments {5, 7} become
    // two boxed values in the same order.
    script::ArrayOf<script::Object*> args = script::ArrayOf<script::Object*>::New(static_cast<int32_t>(arguments.size()));
    for (size_t i = 0; i < arguments.size(); ++i) {
        int32_t value = arguments[i];
        script::ArraySetReference(args.Get(), static_cast<int32_t>(i), script::Box(script::ClassOf<int32_t>(), &value));
    }
    EventBus::get_Instance()->Post(id, args);
}

void EngineSessionServices::ShowConfirmDialog(const Text& title, const Text&, std::function<void()>, const Text&,
                                              std::function<void()>) {
    GameDebug::LogWarning(("SocketSession: " + Narrow(title)).c_str());
}

bool EngineSessionServices::IsSimPaused() { return GameTime::GetSimTime().IsPaused(); }
void EngineSessionServices::SetSimPaused(bool paused) { GameTime::GetSimTime().SetPaused(paused); }

void EngineSessionServices::HandleSessionError(int32_t code, bool popup, const Text& text, const Text* detail) {
    GameDebug::LogWarning(("SocketSession: session error " + std::to_string(code) + ": " + Narrow(text)).c_str());
    // A named local, because Report receives its address and the string must live until that call
    // returns. A null detail is passed on as null, not as empty text.
    const std::string more = detail != nullptr ? Narrow(*detail) : std::string();
    // Report learns only whether the code is nonzero; the number itself appears just in the log
    // line above.
    SessionErrors::Report(code != 0, popup, Narrow(text), detail != nullptr ? &more : nullptr);
}

double EngineSessionServices::GameTime() { return ZazavEngine::Time::get_time(); }

void SocketSessionHost::Update() { SessionObjects::UpdateAll(); }

void SocketSessionHost::EnsureHostObject() {
    // The flag is tested first, so no engine call happens before registration. An existing
    // instance makes repeated calls cheap, and outside play mode no object is created.
    if (!s_EngineAvailable || s_Instance != nullptr || !ZazavEngine::Application::get_isPlaying()) return;
    ZazavEngine::GameObject* go = ZazavEngine::GameObject::New(script::StringNew(kObjectName));
    s_Instance = static_cast<SocketSessionHost*>(
        go->AddComponent(script::ClassGetSystemType(script::ClassOf<SocketSessionHost>())));
    // Keeps the object across scene loads, so the session objects go on being updated.
    ZazavEngine::Object::DontDestroyOnLoad(go);
}

SessionServices* DefaultSessionServices() {
    if (!SocketSessionHost::s_EngineAvailable) return &g_nullServices;
    SocketSessionHost::EnsureHostObject();
    return &g_engineServices;
}

void RegisterLinkClasses(script::ImageBuilder& image) {
    using H = SocketSessionHost;
    image.Class<H>("", "SocketSessionHost")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Static("instance", &H::s_Instance, script::kFieldPrivate | script::kFieldStatic)
        .Method(ZZ_MEMBER(H, Update));
    // Set after the class is registered, because EnsureHostObject looks that class up as soon as
    // the flag allows it.
    SocketSessionHost::s_EngineAvailable = true;
    SocketEnvironment::Set(&g_engineEnvironment);
}

} // namespace zz::game
