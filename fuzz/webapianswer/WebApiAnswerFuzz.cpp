// Arbitrary bytes as the body of a web API answer, through the helper's
// text decoding and the client's answer handling. Whatever arrives, the
// call's callback runs exactly once and the queue is free again.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/network/web/ApiCall.h"

using namespace zz::game;

namespace {

struct BodyDownload : WwwDownload {
    std::vector<uint8_t> body;
    bool IsDone() const override { return true; }
    std::string Error() const override { return ""; }
    std::vector<uint8_t> Bytes() const override { return body; }
    void Dispose() override {}
};

class Silent : public DefaultApiServices {
public:
    void HandleSessionError(bool, bool, const Text&, const Text*) override {}
    void RecordException(const std::string&, const std::string&, const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Silent services;
    static std::vector<uint8_t> body;
    static bool setUp = [] {
        ApiCall::SetServices(&services);
        SetWebLogSink([](const std::string&) {});
        CoroutineHost::Instance().SetClock([] { return 0.0; });
        CoroutineHost::Instance().SetDownloadFactory([](const WwwRequest&) -> std::unique_ptr<WwwDownload> {
            auto d = std::make_unique<BodyDownload>();
            d->body = body;
            return d;
        });
        return true;
    }();
    (void)setUp;
    body.assign(data, data + size);
    int calls = 0;
    ApiCall::Create()->QueueRequest("f", ApiParams(), [&](int32_t, const JsonObjectRef&) { ++calls; });
    CoroutineHost::Instance().Update();
    if (calls != 1 || ApiCall::IsBusy() || WwwRequest::ActiveCount() != 0) __builtin_trap();
    return 0;
}
