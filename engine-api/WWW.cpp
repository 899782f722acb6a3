// ZazavEngine.WWW and ZazavEngineInternal.WebRequestUtils.
#include "engine-api/WWW.h"

#include <string>

#include "engine-api/AssetBundle.h"
#include "engine-api/Debug.h"
#include "engine-api/Texture.h"
#include "engine-api/ZazavException.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptText.h"

namespace ZazavEngine
{
namespace
{
using Bytes = script::ArrayOf<uint8_t>;

std::u16string Chars(script::String* s)
{
    return std::u16string(s->Chars(), size_t(s->Length()));
}

script::String* NewString(const std::u16string& s)
{
    return script::StringNewUTF16(s.data(), int32_t(s.size()));
}

bool IsWhite(char16_t c)
{
    return c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x85;
}

std::u16string Trim(std::u16string s, const char16_t* set = nullptr)
{
    auto in = [&](char16_t c) { return set ? std::u16string_view(set).find(c) != std::u16string_view::npos : IsWhite(c); };
    size_t b = 0, e = s.size();
    while (b < e && in(s[b]))
        ++b;
    while (e > b && in(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

size_t FindIgnoreCase(const std::u16string& haystack, std::u16string_view needle)
{
    if (needle.size() > haystack.size())
        return std::u16string::npos;
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
    {
        bool match = true;
        for (size_t k = 0; k < needle.size() && match; ++k)
            match = script::ToUpperInvariant(haystack[i + k]) == script::ToUpperInvariant(needle[k]);
        if (match)
            return i;
    }
    return std::u16string::npos;
}

void RequireDone(WWW* www, const char* message)
{
    if (!www->get_isDone())
        script::Raise(ZazavException::New(message));
}
} // namespace

WWW* WWW::New(script::String* url)
{
    auto* www = script::New<WWW>();
    www->CtorUrl(url);
    return www;
}
WWW* WWW::New(script::String* url, WebForm* form)
{
    auto* www = script::New<WWW>();
    www->CtorForm(url, form);
    return www;
}
WWW* WWW::New(script::String* url, Bytes postData)
{
    auto* www = script::New<WWW>();
    www->CtorPost(url, postData);
    return www;
}
WWW* WWW::New(script::String* url, Bytes postData, HeaderDictionary* headers)
{
    auto* www = script::New<WWW>();
    www->CtorPostHeaders(url, postData, headers);
    return www;
}
WWW* WWW::New(script::String* url, Hash128 hash, uint32_t crc)
{
    auto* www = script::New<WWW>();
    www->CtorCached(url, hash, crc);
    return www;
}

WWW* WWW::NewWithBodyLimit(script::String* url, Bytes postData, HeaderDictionary* headers, int64_t maxBodyBytes)
{
    auto* www = script::New<WWW>();
    script::Array* flat = headers != nullptr ? FlattenHeaders(headers).Get() : nullptr;
    s_InitWWWWithLimit(www, url, postData.Get(), flat, maxBodyBytes);
    return www;
}

WWW* WWW::NewWithOptions(script::String* url, Bytes postData, HeaderDictionary* headers, int64_t maxBodyBytes,
                         int32_t lowSpeedSeconds)
{
    auto* www = script::New<WWW>();
    script::Array* flat = headers != nullptr ? FlattenHeaders(headers).Get() : nullptr;
    s_InitWWWWithOptions(www, url, postData.Get(), flat, maxBodyBytes, lowSpeedSeconds);
    return www;
}

void WWW::CtorUrl(script::String* url)
{
    s_InitWWW(this, url, nullptr, nullptr);
}

void WWW::CtorForm(script::String* url, WebForm* form)
{
    if (form == nullptr)
        script::RaiseNullReference(nullptr);
    script::ArrayOf<script::String*> flat = FlattenHeaders(form->get_headers());
    Bytes body = form->get_data();
    s_InitWWW(this, url, body.Get(), flat.Get());
}

void WWW::CtorPost(script::String* url, Bytes postData)
{
    s_InitWWW(this, url, postData.Get(), nullptr);
}

void WWW::CtorPostHeaders(script::String* url, Bytes postData, HeaderDictionary* headers)
{
    s_InitWWW(this, url, postData.Get(), FlattenHeaders(headers).Get());
}

void WWW::CtorCached(script::String* url, Hash128 hash, uint32_t crc)
{
    s_INTERNAL_CALL_WWW(this, url, &hash, crc);
}

WWW* WWW::DownloadCached(script::String* url, int32_t version)
{
    return New(url, Hash128::New(0, 0, 0, uint32_t(version)), 0);
}
WWW* WWW::DownloadCachedCrc(script::String* url, int32_t version, uint32_t crc)
{
    return New(url, Hash128::New(0, 0, 0, uint32_t(version)), crc);
}
WWW* WWW::DownloadCachedHash(script::String* url, Hash128 hash)
{
    return New(url, hash, 0);
}
WWW* WWW::DownloadCachedHashCrc(script::String* url, Hash128 hash, uint32_t crc)
{
    return New(url, hash, crc);
}

void WWW::Dispose()
{
    s_DestroyWWW(this, 1);
    SuppressFinalize();
}

void WWW::Finalize()
{
    engine_api::RunHandleFinalizer([&] { s_DestroyWWW(this, 0); }, [] {});
}

HeaderDictionary* WWW::get_responseHeaders()
{
    RequireDone(this, "WWW is not finished downloading yet");
    return ParseHeaders(get_responseHeadersString());
}

script::String* WWW::get_text()
{
    RequireDone(this, "WWW is not ready downloading yet");
    Bytes bytes = get_bytes();
    return GetTextEncoding()->GetString(bytes);
}

script::Encoding* WWW::GetTextEncoding()
{
    script::Encoding* utf8 = script::Encoding::get_UTF8();
    HeaderDictionary* headers = get_responseHeaders();
    script::String* contentType = nullptr;
    if (!headers->TryGetValue(script::StringNew("Content-Type"), contentType) || contentType == nullptr)
        return utf8;
    const std::u16string value = Chars(contentType);
    const size_t charset = FindIgnoreCase(value, u"charset");
    if (charset == std::u16string::npos)
        return utf8;
    const size_t equals = value.find(u'=', charset);
    if (equals == std::u16string::npos)
        return utf8;
    std::u16string name = Trim(Trim(Trim(value.substr(equals + 1)), u"'\""));
    const size_t semicolon = name.find(u';');
    if (semicolon != std::u16string::npos)
        name = name.substr(0, semicolon);
    script::String* nameText = NewString(name);
    try
    {
        return script::Encoding::GetEncoding(nameText);
    }
    catch (const script::ManagedException&)
    {
        // Any failure of the look-up: log the name, decode as UTF-8.
    }
    char* utf8Name = script::StringToCString(nameText);
    const std::string message = std::string("Unsupported encoding: '") + utf8Name + "'";
    free(utf8Name);
    Debug::Log(script::StringNew(message.c_str()));
    return utf8;
}

script::Encoding* WWW::get_defaultEncoding()
{
    return script::Encoding::get_ASCII();
}

script::String* WWW::UnescapeURL(script::String* text)
{
    return UnescapeURLEncoded(text, script::Encoding::get_UTF8());
}

script::String* WWW::UnescapeURLEncoded(script::String* text, script::Encoding* encoding)
{
    if (text == nullptr)
        return nullptr;
    const char16_t* chars = text->Chars();
    bool escaped = false;
    for (int32_t i = 0; i < text->Length() && !escaped; ++i)
        escaped = chars[i] == u'%' || chars[i] == u'+';
    if (!escaped)
        return text;
    return WebTranscoder::UrlDecode(text, encoding);
}

script::ArrayOf<script::String*> WWW::FlattenHeaders(HeaderDictionary* headers)
{
    if (headers == nullptr)
        return {};
    auto flat = script::ArrayOf<script::String*>::New(headers->get_Count() * 2);
    int32_t k = 0;
    for (auto entry : *headers)
    {
        if (entry.value == nullptr)
            script::RaiseNullReference(nullptr);
        script::ArraySetReference(flat.Get(), 2 * k, entry.key->ToString());
        script::ArraySetReference(flat.Get(), 2 * k + 1, entry.value->ToString());
        ++k;
    }
    return flat;
}

HeaderDictionary* WWW::ParseHeaders(script::String* text)
{
    if (text == nullptr)
        script::RaiseArgument("The response header text is null.", "input");
    HeaderDictionary* result = HeaderDictionary::NewIgnoringCase();
    const std::u16string all = Chars(text);
    size_t pos = 0;
    bool first = true;
    while (pos < all.size())
    {
        size_t end = all.find_first_of(u"\r\n", pos);
        if (end == std::u16string::npos)
            end = all.size();
        const std::u16string line = all.substr(pos, end - pos);
        pos = end;
        if (pos < all.size() && all[pos] == u'\r')
            ++pos;
        if (pos < all.size() && all[pos] == u'\n')
            ++pos; // "\r\n" ends one line, as does a lone '\r' or '\n'
        if (first && line.rfind(u"HTTP/", 0) == 0)
        {
            first = false;
            result->set_Item(script::StringNew(kStatusKey), NewString(line));
            continue;
        }
        first = false;
        const size_t colon = line.find(u": ");
        if (colon == std::u16string::npos)
            continue;
        std::u16string key = line.substr(0, colon);
        for (char16_t& c : key)
            c = script::ToUpperInvariant(c);
        script::String* keyText = NewString(key);
        std::u16string value = line.substr(colon + 2);
        script::String* earlier = nullptr;
        if (result->TryGetValue(keyText, earlier) && earlier != nullptr)
            value = Chars(earlier) + u", " + value;
        result->set_Item(keyText, NewString(value));
    }
    return result;
}

void RegisterWWW(script::ImageBuilder& image)
{
    using W = WWW;
    constexpr uint32_t kCtorFlags =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    image.Class<W>("ZazavEngine", "WWW")
        .Implements(script::detail::CorlibClass("System", "IDisposable"))
        .Field("m_Ptr", &W::m_Ptr, script::kFieldPrivate)
        .Method(".ctor", &W::CtorUrl, kCtorFlags)
        .Method(".ctor", &W::CtorForm, kCtorFlags)
        .Method(".ctor", &W::CtorPost, kCtorFlags)
        .Method(".ctor", &W::CtorPostHeaders, kCtorFlags)
        .Method(".ctor", &W::CtorCached, kCtorFlags)
        .Method("Dispose", &W::Dispose)
        .Method("Finalize", &W::Finalize, script::kMethodFamily | script::kMethodVirtual)
        .Method("DownloadCached", &W::DownloadCached)
        .Method("DownloadCached", &W::DownloadCachedCrc)
        .Method("DownloadCached", &W::DownloadCachedHash)
        .Method("DownloadCached", &W::DownloadCachedHashCrc)
        .Property("isDone", &W::get_isDone)
        .Property("progress", &W::get_progress)
        .Property("error", &W::get_error)
        .Property("size", &W::get_size)
        .Property("bytes", &W::get_bytes)
        .Property("assetBundle", &W::get_assetBundle)
        .Property("texture", &W::get_texture)
        .Method("GetTexture", &W::GetTexture, script::kMethodPrivate)
        .Property("responseHeaders", &W::get_responseHeaders)
        .Property("text", &W::get_text)
        .Property("defaultEncoding", &W::get_defaultEncoding)
        .Method("UnescapeURL", &W::UnescapeURL)
        .Method("UnescapeURL", &W::UnescapeURLEncoded)
        .Method("FlattenHeaders", &W::FlattenHeaders, script::kMethodPrivate | script::kMethodStatic)
        .Method("ParseHeaders", &W::ParseHeaders, script::kMethodPrivate | script::kMethodStatic)
        .Method("GetTextEncoding", &W::GetTextEncoding, script::kMethodPrivate);
}
} // namespace ZazavEngine

namespace ZazavEngineInternal
{
script::String* WebRequestUtils::RedirectTo(script::String* baseUri, script::String* location)
{
    if (location == nullptr)
        script::RaiseNullReference(nullptr);
    if (location->Length() == 0)
        script::RaiseIndexOutOfRange();
    const script::UriKind kind =
        location->Chars()[0] == u'/' ? script::UriKind::Relative : script::UriKind::RelativeOrAbsolute;
    script::Uri* target = script::Uri::New(location, kind);
    if (target->get_IsAbsoluteUri())
        return location;
    script::Uri* request = script::Uri::New(baseUri, script::UriKind::Absolute);
    return script::Uri::New(request, target)->get_AbsoluteUri();
}

void RegisterWebRequestUtils(script::ImageBuilder& image)
{
    image.Class<WebRequestUtils>("ZazavEngineInternal", "WebRequestUtils")
        .Sealed()
        .Method("RedirectTo", &WebRequestUtils::RedirectTo, script::kMethodPrivate | script::kMethodStatic);
}
} // namespace ZazavEngineInternal
