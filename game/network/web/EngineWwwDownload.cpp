/*
 * Runs one web request try on the engine's WWW behind the WwwDownload interface. The constructor
 * picks post data, form or GET, starts the WWW with a body limit and a low-speed time-out, and
 * keeps it through a GC handle. The caller then polls IsDone, which also enforces the size limit,
 * and afterwards reads Error, Bytes or Texture. Going over the limit and Dispose both release the
 * WWW and set a flag, after which the accessors treat it as gone.
 */
#include "game/network/web/EngineWwwDownload.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string_view>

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

// The announced Content-Length of a header text ("Name: value" lines), or -1.
int64_t AnnouncedLength(std::string_view text)
{
    // Kept in lower case, because the loop below lowers the header's characters alone before
    // comparing.
    constexpr std::string_view kName = "content-length:";
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // A shorter line cannot hold the name, and skipping it keeps line[i] in range below.
        if (line.size() < kName.size())
            continue;
        bool match = true;
        for (size_t i = 0; i < kName.size() && match; ++i)
            match = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        if (!match)
            continue;
        int64_t value = 0;
        bool digits = false;
        // Skips what stands before the first digit and stops at the first other character after
        // the digits, so "Content-Length: 1024\r" gives 1024.
        for (char c : line.substr(kName.size())) {
            if (c >= '0' && c <= '9') {
                digits = true;
                // Checked before multiplying, so that value * 10 + 9 still fits in an int64_t and
                // the sum cannot overflow.
                if (value > (INT64_MAX - 9) / 10)
                    return INT64_MAX; // past any limit
                value = value * 10 + (c - '0');
            } else if (digits) {
                break;
            }
        }
        // The first matching line decides; later ones are not looked at.
        return digits ? value : -1;
    }
    return -1;
}

class EngineWwwDownload final : public WwwDownload {
public:
    EngineWwwDownload(const WwwRequest& request, size_t maxBody) : maxBody_(maxBody)
    {
        script::String* url = script::StringNew(request.url.c_str());
        // The engine holds the body to the limit itself, so a body without a
        // length fails as soon as it passes the limit rather than filling the
        // engine's buffer first.
        const auto limit = static_cast<int64_t>(maxBody);
        const int32_t lowSpeed = TransportLowSpeedSeconds(request.timeout);
        WWW* www = nullptr;
        // Post data wins over a form when a request has both. Its headers are passed as null when
        // there are none, while a form passes its own headers and not the request's.
        if (request.hasPostData)
            www = WWW::NewWithOptions(url, ToArray(request.postData),
                                      request.headers.empty() ? nullptr : ToHeaders(request.headers), limit, lowSpeed);
        else if (request.form)
            // The engine's form constructor posts exactly the form's bytes and headers.
            www = WWW::NewWithOptions(url, ToArray(request.form->data), ToHeaders(request.form->headers), limit,
                                      lowSpeed);
        else
            www = WWW::NewWithOptions(url, ByteArray(), nullptr, limit, lowSpeed);
        handle_ = script::GCHandleNew(www, true);
    }
    ~EngineWwwDownload() override
    {
        // Must come before the handle is freed, because Dispose reaches the WWW through it.
        Dispose();
        if (handle_ != script::kNoGCHandle)
            script::GCHandleFree(handle_);
    }

    // The limit is checked on every poll: an announced length past it ends
    // the try before the body comes, a finished body past it is never copied.
    bool IsDone() const override
    {
        WWW* www = Www();
        // A released or refused try counts as done, so a polling caller stops and goes on to read
        // Error.
        if (www == nullptr || overLimit_)
            return true;
        if (!www->get_isDone()) {
            // A missing length is -1 and never exceeds the limit, so such a body is judged by its
            // final size below.
            if (AnnouncedLength(ResponseHeaders(*www)) > static_cast<int64_t>(maxBody_))
                RefuseOverLimit();
            return overLimit_;
        }
        // A negative size is refused as well; testing it first keeps the cast from turning it into
        // a huge unsigned number.
        if (www->get_size() < 0 || static_cast<uint64_t>(www->get_size()) > maxBody_)
            RefuseOverLimit();
        return true;
    }
    std::string Error() const override
    {
        // Tested before Www(), because a refused try has also been disposed and would otherwise
        // report "disposed".
        if (overLimit_)
            return kBodyTooLarge;
        WWW* www = Www();
        if (www == nullptr)
            return "disposed";
        // The converted text is a C buffer that the caller frees; a null one reads as an empty
        // error.
        char* utf8 = script::StringToCString(www->get_error());
        std::string text = utf8 ? utf8 : "";
        std::free(utf8);
        return text;
    }
    std::vector<uint8_t> Bytes() const override
    {
        IsDone(); // applies the limit first
        WWW* www = Www();
        if (www == nullptr || overLimit_)
            return {};
        ByteArray bytes = www->get_bytes();
        if (bytes.Length() == 0)
            return {};
        return std::vector<uint8_t>(bytes.Data(), bytes.Data() + bytes.Length());
    }
    void Dispose() override
    {
        // Www() returns null once disposed_ is set, so a second call, such as the destructor's,
        // does nothing.
        if (WWW* www = Www()) {
            disposed_ = true;
            www->Dispose();
        }
    }
    ZazavEngine::Texture2D* Texture() override { return Www() ? Www()->GetTexture(false) : nullptr; }

private:
    static std::string ResponseHeaders(WWW& www)
    {
        char* utf8 = script::StringToCString(www.get_responseHeadersString());
        std::string text = utf8 ? utf8 : "";
        std::free(utf8);
        return text;
    }
    void RefuseOverLimit() const
    {
        overLimit_ = true;
        if (WWW* www = Www()) {
            disposed_ = true;
            www->Dispose();
        }
    }

    // The one way to the WWW: null after disposal or without a handle, so callers test the result
    // before using it.
    WWW* Www() const
    {
        if (disposed_ || handle_ == script::kNoGCHandle)
            return nullptr;
        return static_cast<WWW*>(script::GCHandleGetTarget(handle_));
    }

    script::GCHandle handle_ = script::kNoGCHandle;
    size_t maxBody_;
    // Set from the const polls.
    mutable bool disposed_ = false;
    mutable bool overLimit_ = false;
};

} // namespace

// Multiplies the try's limit by 20 and clamps it: 2 s gives 40 and is raised to 60, 10 s gives
// 200, and 300 s gives 6000 and is cut to 3600.
int32_t TransportLowSpeedSeconds(float timeout)
{
    constexpr float kFactor = 20.0f, kLeast = 60.0f, kMost = 3600.0f;
    if (!(timeout * kFactor > kLeast)) // NaN too
        return static_cast<int32_t>(kLeast);
    // The minimum is taken before the cast, so even an infinite timeout becomes 3600 and fits an
    // int32_t. Fractions round up.
    return static_cast<int32_t>(std::ceil(std::min(timeout * kFactor, kMost)));
}

std::unique_ptr<WwwDownload> MakeEngineWwwDownload(const WwwRequest& request)
{
    return MakeEngineWwwDownloadLimited(request, kMaxAnswerBytes);
}

std::unique_ptr<WwwDownload> MakeEngineWwwDownloadLimited(const WwwRequest& request, size_t maxBody)
{
    return std::make_unique<EngineWwwDownload>(request, maxBody);
}

} // namespace zz::game
