// Feeds arbitrary bytes, as a downloaded configuration's "connect" section
// and as a persisted-values text, to the readers: whatever arrives, the
// records stay usable (retry list within its bounds, never empty) and the
// values write back as text that reads again to the same values. The same
// bytes also go the client's way: through the listener registry to the
// "connect" listener and the remote-settings store.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Runtime/Connect/ConfigListeners.h"
#include "Runtime/Connect/ConnectConfig.h"
#include "Runtime/Connect/JsonObjectReader.h"

using namespace ZazavEngine::Connect;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ConnectConfig config;
    {
        JsonObjectReader reader(text);
        config.Read(reader);
        reader.TransferObject("connect", "ConfigValue", [&config](JsonObjectReader& r) { config.Read(r); });
    }
    if (config.session.retryDelaysInSec.empty() || config.session.retryDelaysInSec.size() > kMaxRetryDelays)
        std::abort();
    for (int32_t delay : config.session.retryDelaysInSec)
        if (delay == 0)
            std::abort();

    ConfigListenerRegistry* registry = ConfigListenerRegistry::Create();
    {
        ConnectConfigState state;
        RemoteSettingsStore store;
        ConnectConfig::Subscribe(state, *registry);
        store.Register(*registry, nullptr);
        registry->DispatchConfigSections(text);
        if (state.config.session.retryDelaysInSec.empty() ||
            state.config.session.retryDelaysInSec.size() > kMaxRetryDelays)
            std::abort();
        store.Unregister(*registry);
        ConnectConfig::Unsubscribe(state, *registry);
    }
    registry->Release();

    PersistentValues values;
    PersistentValues::FromJsonString(values, text);
    std::string saved;
    PersistentValues::ToJsonString(values, saved);
    PersistentValues again;
    if (!PersistentValues::FromJsonString(again, saved))
        std::abort();
    std::string savedAgain;
    PersistentValues::ToJsonString(again, savedAgain);
    if (saved != savedAgain)
        std::abort();
    return 0;
}
