#pragma once

// Downloads: ZazavEngine.WWW (a handle on the engine's download), the form
// builder ZazavEngine.WebForm, the byte-level URL and Q escaping of
// ZazavEngine.WebTranscoder, and ZazavEngineInternal.WebRequestUtils, whose
// RedirectTo the native web-request code calls by name.
//
// The transfer itself is native; this side only builds request bodies and
// headers and decodes what came back. A WWW caches nothing: every property
// asks the native side again.

#include <cstdint>

#include "engine-api/HandleObject.h"
#include "engine-api/InternalCallSlots.h"
#include "engine-api/SystemInfo.h"
#include "platform/scriptruntime/ScriptDictionary.h"
#include "platform/scriptruntime/ScriptList.h"

namespace script
{
class Encoding;
class ImageBuilder;
} // namespace script

namespace ZazavEngine
{
class AssetBundle;
class Texture2D;

using HeaderDictionary = script::Dictionary<script::String*, script::String*>;

// Byte-level escaping shared by form bodies, URL decoding and the encoded
// words of multipart headers.
class WebTranscoder : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static script::ArrayOf<uint8_t> UrlEncode(script::ArrayOf<uint8_t> bytes);
    static script::String* UrlDecode(script::String* text, script::Encoding* encoding);
    static script::String* QEncode(script::String* text, script::Encoding* encoding);
    static bool IsSevenBitClean(script::ArrayOf<uint8_t> bytes);
    static bool IsSevenBitCleanText(script::String* text, script::Encoding* encoding);
    static script::ArrayOf<uint8_t> Encode(script::ArrayOf<uint8_t> input, uint8_t escapeChar, uint8_t space,
                                           script::ArrayOf<uint8_t> forbidden, bool uppercase);
    static script::ArrayOf<uint8_t> Decode(script::ArrayOf<uint8_t> input, uint8_t escapeChar, uint8_t space);
    static script::ArrayOf<uint8_t> ByteToHex(uint8_t b, script::ArrayOf<uint8_t> hexChars);
    static uint8_t HexToByte(script::ArrayOf<uint8_t> bytes, int32_t offset);
    static bool ContainsByte(script::ArrayOf<uint8_t> set, uint8_t b);

    // The reserved sets, as texts (the URL one holds at least % + & =).
    static constexpr const char* kUrlReserved = "%+&=?#/:;@$,!'()*[]{}|\\^\"<>`";
    static constexpr const char* kQReserved = "=?_\"'()<>@,;:\\/[]{}";

    // Filled when the class is first used; statics, so the collector sees them.
    static inline script::ArrayOf<uint8_t> s_UpperHex;
    static inline script::ArrayOf<uint8_t> s_LowerHex;
    static inline script::ArrayOf<uint8_t> s_UrlForbidden;
    static inline script::ArrayOf<uint8_t> s_QForbidden;
    static void EnsureTables();
};

class WebForm : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static WebForm* New();
    void Construct();

    void AddField(script::String* fieldName, script::String* value);
    void AddFieldEncoded(script::String* fieldName, script::String* value, script::Encoding* encoding);
    void AddFieldInt(script::String* fieldName, int32_t value);
    void AddBinaryData(script::String* fieldName, script::ArrayOf<uint8_t> contents);
    void AddBinaryDataNamed(script::String* fieldName, script::ArrayOf<uint8_t> contents, script::String* fileName,
                            script::String* mimeType);
    HeaderDictionary* get_headers();
    script::ArrayOf<uint8_t> get_data();

    script::List<script::ArrayOf<uint8_t>>* formData = nullptr;
    script::List<script::String*>* fieldNames = nullptr;
    script::List<script::String*>* fileNames = nullptr;
    script::List<script::String*>* types = nullptr;
    script::ArrayOf<uint8_t> boundary;
    bool containsFiles = false;
};

class WWW;
// clang-format off
#define ZZ_WWW_INTERNAL_CALLS(ICALL)                                                                                   \
    ICALL(s_InitWWW, "ZazavEngine.WWW::InitWWW(System.String,System.Byte[],System.String[])",                          \
          void(WWW*, script::String*, script::Array*, script::Array*))                                                 \
    ICALL(s_InitWWWWithLimit,                                                                                          \
          "ZazavEngine.WWW::InitWWWWithLimit(System.String,System.Byte[],System.String[],System.Int64)",               \
          void(WWW*, script::String*, script::Array*, script::Array*, int64_t))                                        \
    ICALL(s_InitWWWWithOptions,                                                                                        \
          "ZazavEngine.WWW::InitWWWWithOptions(System.String,System.Byte[],System.String[],System.Int64,System.Int32)", \
          void(WWW*, script::String*, script::Array*, script::Array*, int64_t, int32_t))                               \
    ICALL(s_INTERNAL_CALL_WWW,                                                                                         \
          "ZazavEngine.WWW::INTERNAL_CALL_WWW(ZazavEngine.WWW,System.String,ZazavEngine.Hash128&,System.UInt32)",      \
          void(WWW*, script::String*, Hash128*, uint32_t))                                                             \
    ICALL(s_DestroyWWW, "ZazavEngine.WWW::DestroyWWW(System.Boolean)", void(WWW*, int32_t))                            \
    ICALL(s_get_isDone, "ZazavEngine.WWW::get_isDone()", int32_t(WWW*))                                                \
    ICALL(s_get_progress, "ZazavEngine.WWW::get_progress()", float(WWW*))                                              \
    ICALL(s_get_error, "ZazavEngine.WWW::get_error()", script::String*(WWW*))                                          \
    ICALL(s_get_size, "ZazavEngine.WWW::get_size()", int32_t(WWW*))                                                    \
    ICALL(s_get_bytes, "ZazavEngine.WWW::get_bytes()", script::Array*(WWW*))                                           \
    ICALL(s_get_responseHeadersString, "ZazavEngine.WWW::get_responseHeadersString()", script::String*(WWW*))          \
    ICALL(s_GetTexture, "ZazavEngine.WWW::GetTexture(System.Boolean)", Texture2D*(WWW*, int32_t))                      \
    ICALL(s_get_assetBundle, "ZazavEngine.WWW::get_assetBundle()", AssetBundle*(WWW*))
// clang-format on

class WWW : public HandleObject
{
public:
    ZZ_INTERNAL_CALLS(ZZ_WWW_INTERNAL_CALLS)
    ~WWW() override { engine_api::FinalizeFromCollector(*this); }

    // The constructors, as C++ factories and as the managed .ctor overloads.
    static WWW* New(script::String* url);
    static WWW* New(script::String* url, WebForm* form);
    static WWW* New(script::String* url, script::ArrayOf<uint8_t> postData);
    static WWW* New(script::String* url, script::ArrayOf<uint8_t> postData, HeaderDictionary* headers);
    static WWW* New(script::String* url, Hash128 hash, uint32_t crc);
    // A download whose body holds at most maxBodyBytes: past it the engine
    // cuts the transfer and its error names the limit, whether or not the
    // server announced a length (0 or less: the engine's default limit).
    // Null post data is a GET; null headers add none.
    static WWW* NewWithBodyLimit(script::String* url, script::ArrayOf<uint8_t> postData, HeaderDictionary* headers,
                                 int64_t maxBodyBytes);
    // As NewWithBodyLimit, with the connection's own low-speed time-out:
    // a body that moves less than a byte a second for that many seconds
    // fails the download (0 or less: the transport's default, 60 s).
    static WWW* NewWithOptions(script::String* url, script::ArrayOf<uint8_t> postData, HeaderDictionary* headers,
                               int64_t maxBodyBytes, int32_t lowSpeedSeconds);
    void CtorUrl(script::String* url);
    void CtorForm(script::String* url, WebForm* form);
    void CtorPost(script::String* url, script::ArrayOf<uint8_t> postData);
    void CtorPostHeaders(script::String* url, script::ArrayOf<uint8_t> postData, HeaderDictionary* headers);
    void CtorCached(script::String* url, Hash128 hash, uint32_t crc);

    static WWW* DownloadCached(script::String* url, int32_t version);
    static WWW* DownloadCachedCrc(script::String* url, int32_t version, uint32_t crc);
    static WWW* DownloadCachedHash(script::String* url, Hash128 hash);
    static WWW* DownloadCachedHashCrc(script::String* url, Hash128 hash, uint32_t crc);

    bool get_isDone() { return s_get_isDone(this) != 0; }
    float get_progress() { return s_get_progress(this); }
    script::String* get_error() { return s_get_error(this); }
    int32_t get_size() { return s_get_size(this); }
    script::ArrayOf<uint8_t> get_bytes() { return script::ArrayOf<uint8_t>(s_get_bytes(this)); }
    AssetBundle* get_assetBundle() { return s_get_assetBundle(this); }
    Texture2D* GetTexture(bool markNonReadable) { return s_GetTexture(this, markNonReadable ? 1 : 0); }
    Texture2D* get_texture() { return GetTexture(false); }
    script::String* get_responseHeadersString() { return s_get_responseHeadersString(this); }
    // ZazavException while the download runs.
    HeaderDictionary* get_responseHeaders();
    script::String* get_text();
    script::Encoding* GetTextEncoding();

    void Dispose();
    void Finalize();

    static script::Encoding* get_defaultEncoding();
    static script::String* UnescapeURL(script::String* text);
    static script::String* UnescapeURLEncoded(script::String* text, script::Encoding* encoding);
    static script::ArrayOf<script::String*> FlattenHeaders(HeaderDictionary* headers);
    // Keys upper-cased in the invariant culture; a repeated header joins its
    // values with ", ", the earlier first.
    static HeaderDictionary* ParseHeaders(script::String* text);

    static constexpr const char* kStatusKey = "STATUS";
};

} // namespace ZazavEngine

namespace ZazavEngineInternal
{
class WebRequestUtils : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    // The URL to follow for a redirect. An absolute location comes back as
    // given: the web-request code decides which schemes it follows.
    static script::String* RedirectTo(script::String* baseUri, script::String* location);
};
void RegisterWebRequestUtils(script::ImageBuilder& image);
} // namespace ZazavEngineInternal

namespace ZazavEngine
{
void RegisterWebTranscoder(script::ImageBuilder& image);
void RegisterWebForm(script::ImageBuilder& image);
void RegisterWWW(script::ImageBuilder& image);
} // namespace ZazavEngine
