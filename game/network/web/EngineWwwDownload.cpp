#include "game/network/web/EngineWwwDownload.h"

#include <cstdlib>

#include "engine-api/WWW.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game {

namespace {

using ZazavEngine::HeaderDictionary;
using ZazavEngine::WWW;
using ByteArray = script::ArrayOf<uint8_t>;

ByteArray ToArray(const std::vector<uint8_t>& bytes)
{
    ByteArray array = ByteArray::New(static_cast<int32_t>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        array[static_cast<int32_t>(i)] = bytes[i];
    return array;
}

HeaderDictionary* ToHeaders(const std::vector<std::pair<std::string, std::string>>& headers)
{
    HeaderDictionary* dictionary = HeaderDictionary::New();
    for (const auto& [name, value] : headers)
        dictionary->set_Item(script::StringNew(name.c_str()), script::StringNew(value.c_str()));
    return dictionary;
}

class EngineWwwDownload final : public WwwDownload {
public:
    explicit EngineWwwDownload(const WwwRequest& request)
    {
        script::String* url = script::StringNew(request.url.c_str());
        WWW* www = nullptr;
        if (request.hasPostData)
            www = request.headers.empty() ? WWW::New(url, ToArray(request.postData))
                                          : WWW::New(url, ToArray(request.postData), ToHeaders(request.headers));
        else if (request.form)
            // The engine's form constructor posts exactly the form's bytes and headers.
            www = WWW::New(url, ToArray(request.form->data), ToHeaders(request.form->headers));
        else
            www = WWW::New(url);
        handle_ = script::GCHandleNew(www, true);
    }
    ~EngineWwwDownload() override
    {
        Dispose();
        if (handle_ != script::kNoGCHandle)
            script::GCHandleFree(handle_);
    }

    bool IsDone() const override { return Www() == nullptr || Www()->get_isDone(); }
    std::string Error() const override
    {
        WWW* www = Www();
        if (www == nullptr)
            return "disposed";
        char* utf8 = script::StringToCString(www->get_error());
        std::string text = utf8 ? utf8 : "";
        std::free(utf8);
        return text;
    }
    std::vector<uint8_t> Bytes() const override
    {
        WWW* www = Www();
        if (www == nullptr)
            return {};
        ByteArray bytes = www->get_bytes();
        if (bytes.Length() == 0)
            return {};
        return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Length());
    }
    void Dispose() override
    {
        if (WWW* www = Www()) {
            disposed_ = true;
            www->Dispose();
        }
    }
    ZazavEngine::Texture2D* Texture() override { return Www() ? Www()->GetTexture(false) : nullptr; }

private:
    WWW* Www() const
    {
        if (disposed_ || handle_ == script::kNoGCHandle)
            return nullptr;
        return static_cast<WWW*>(script::GCHandleGetTarget(handle_));
    }

    script::GCHandle handle_ = script::kNoGCHandle;
    bool disposed_ = false;
};

} // namespace

std::unique_ptr<WwwDownload> MakeEngineWwwDownload(const WwwRequest& request)
{
    return std::make_unique<EngineWwwDownload>(request);
}

} // namespace zz::game
