// Native side of ZazavEngine.WWW and ZazavEngine.Hash128. A managed WWW owns
// one reference to its engine WWW, whose address sits in its first field
// from InitWWW until DestroyWWW; every other binding refuses a WWW without
// one. The download itself is the platform's (WWW::Create).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Textures/ImageDecoders.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/WebRequest/WWW.h"

namespace
{
// Compared as a plain number with WWW::GetType(), so it has to stay equal to what that call
// reports for a cached download.
constexpr int kWWWCachedType = 2;
// Shared by the bytes and texture getters, which log it as an argument to "%s", so the text itself
// is not read as a format.
const char kCachedDataRefused[] = "WWWCached data can only be accessed using the assetBundle property!";

// Turns a managed WWW into its engine object. Callers dereference the result without a test, so
// they depend on the raise leaving this function.
WWW* WWWOf(ScriptingObjectPtr self)
{
    WWW* www = static_cast<WWW*>(ScriptingObjectGetCachedPtr(self));
    if (www == nullptr)
        RaiseNullReferenceException("WWW class has already been disposed.");
    return www;
}

// Builds an owned copy, so the text outlives the temporary CoreString and its c_str() can be
// handed on by the caller.
std::string ToUTF8(ScriptingStringPtr text)
{
    const CoreString utf8 = ManagedStringArg(text).ToUTF8();
    return std::string(utf8.c_str(), utf8.size());
}

// A size of 0 gives an empty array, not null. Null is returned only when the array could not be
// created. With null bytes and a non-zero size, nothing is written into the array here.
ScriptingArrayPtr NewByteArray(const uint8_t* bytes, size_t size)
{
    ScriptingClassPtr byteClass = ScriptingClassFromImage(ScriptingGetCorlib(), "System", "Byte");
    ScriptingArrayPtr array = ScriptingArrayNew(byteClass, 1, int64_t(size));
    if (array != nullptr && bytes != nullptr && size > 0)
        std::memcpy(ScriptingArrayElementAddress(array, 0, 1), bytes, size);
    return array;
}

// Shared body of the three Init bindings. Strings and headers are converted before the WWW is
// created, and the managed field is written last, once there is an object to own.
void InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData, ScriptingArrayPtr headers,
             uint64_t bodyLimit, long lowSpeedSeconds = 0)
{
    const std::string address = ToUTF8(url);
    HeaderMap map;
    // With five elements A, 1, B, 2, C the loop runs for i = 0 and i = 2, then stops because 4 + 1
    // is not below 5, and C is dropped.
    const int32_t n = ScriptingArrayLength(headers);
    // Name, value pairs; a later pair of the same name wins, an odd last
    // element is ignored.
    for (int32_t i = 0; i + 1 < n; i += 2)
    {
        const std::string name = ToUTF8(reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(headers, i)));
        map[name] = ToUTF8(reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(headers, i + 1)));
    }
    // No body is passed as null data with length -1, while an empty array is passed as a real
    // address with length 0. Create can therefore tell the two apart.
    const void* data = nullptr;
    int length = -1;
    if (postData != nullptr)
    {
        length = ScriptingArrayLength(postData);
        // This points into the managed array and is not a copy, so the array must stay alive for
        // as long as the address is read.
        data = ScriptingArrayElementAddress(postData, 0, 1); // an empty body still has an address
    }
    WWW* www = WWW::Create(address.c_str(), data, length, map, false, Hash128(), 0, bodyLimit, lowSpeedSeconds);
    // From here the managed object carries the reference that WWW_DestroyWWW gives back.
    ScriptingObjectSetCachedPtr(self, www);
}

void WWW_InitWWW(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData, ScriptingArrayPtr headers)
{
    InitWWW(self, url, postData, headers, 0);
}

// The download's own body limit in bytes; 0 or less keeps the default.
void WWW_InitWWWWithLimit(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData,
                          ScriptingArrayPtr headers, int64_t bodyLimit)
{
    // The test comes before the cast because -1 as uint64_t would be 18446744073709551615, a huge
    // limit in place of the default.
    InitWWW(self, url, postData, headers, bodyLimit > 0 ? uint64_t(bodyLimit) : 0);
}

// The limit as above, and the connection's own low-speed time-out in
// seconds (0 or less: the transport's default).
void WWW_InitWWWWithOptions(ScriptingObjectPtr self, ScriptingStringPtr url, ScriptingArrayPtr postData,
                            ScriptingArrayPtr headers, int64_t bodyLimit, int32_t lowSpeedSeconds)
{
    InitWWW(self, url, postData, headers, bodyLimit > 0 ? uint64_t(bodyLimit) : 0,
            lowSpeedSeconds > 0 ? long(lowSpeedSeconds) : 0);
}

// The hash arrives as the managed Hash128's sixteen bytes.
void WWW_INTERNAL_CALL_WWW(ScriptingObjectPtr self, ScriptingStringPtr url, const void* hash, uint32_t crc)
{
    // The cached route takes no post data, headers or limits, and its result goes into the same
    // field, so the other bindings and WWW_DestroyWWW handle both kinds alike.
    const std::string address = ToUTF8(url);
    Hash128 version;
    // A null hash leaves the version as Hash128 constructs it.
    if (hash != nullptr)
        std::memcpy(version.bytes, hash, sizeof version.bytes);
    ScriptingObjectSetCachedPtr(self, WWW::CreateCached(address.c_str(), version, crc));
}

// May be called twice: the second call finds an empty field and does nothing, where the other
// bindings would raise.
void WWW_DestroyWWW(ScriptingObjectPtr self, ScriptingBool cancel)
{
    if (self == nullptr)
        return;
    WWW* www = static_cast<WWW*>(ScriptingObjectGetCachedPtr(self));
    // Cleared before the release, so code reached from Release can't pick up the pointer through
    // the managed object.
    ScriptingObjectSetCachedPtr(self, nullptr);
    if (www != nullptr)
        WWW::Release(www, ScriptingBoolToNative(cancel));
}

ScriptingBool WWW_get_isDone(ScriptingObjectPtr self)
{
    return ScriptingBoolFromNative(WWWOf(self)->IsDone());
}

float WWW_get_progress(ScriptingObjectPtr self)
{
    return WWWOf(self)->GetProgress();
}

ScriptingStringPtr WWW_get_error(ScriptingObjectPtr self)
{
    // Null means no error and reaches scripts as a null string.
    const char* error = WWWOf(self)->GetError();
    return error != nullptr ? ScriptingStringNew(error) : nullptr;
}

ScriptingStringPtr WWW_get_responseHeadersString(ScriptingObjectPtr self)
{
    // The length is passed along, so missing headers come out as an empty string and not as null.
    const std::string text = WWWOf(self)->GetResponseHeaders();
    return ScriptingStringNewLength(text.c_str(), text.size());
}

// A cached download gives null, one without data or error gives an empty array, and the rest give
// what has arrived. If 300 bytes came in before an error, the array has 300 elements.
ScriptingArrayPtr WWW_get_bytes(ScriptingObjectPtr self)
{
    WWW* www = WWWOf(self);
    if (www->GetType() == kWWWCachedType)
    {
        // Refused before HasDownloadedOrMayBlock is called, so a cached download does not wait
        // here just to be turned down.
        LogErrorF("%s", kCachedDataRefused);
        return nullptr;
    }
    // After an error the bytes that did arrive are handed out.
    if (!WWW::HasDownloadedOrMayBlock(www) && www->GetError() == nullptr)
        return NewByteArray(nullptr, 0);
    return NewByteArray(www->GetData(), www->GetData() != nullptr ? www->GetSize() : 0);
}

// Unlike the bytes getter it does not refuse a cached download, and it does not look at the error:
// without available data the answer is 0.
int32_t WWW_get_size(ScriptingObjectPtr self)
{
    WWW* www = WWWOf(self);
    return WWW::HasDownloadedOrMayBlock(www) ? int32_t(www->GetSize()) : 0;
}

ScriptingObjectPtr WWW_GetTexture(ScriptingObjectPtr self, ScriptingBool markNonReadable)
{
    // Fetched first, so a disposed WWW raises before a texture has been created.
    WWW* www = WWWOf(self);
    if (www->GetType() == kWWWCachedType)
    {
        LogErrorF("%s", kCachedDataRefused);
        return nullptr;
    }
    auto* texture =
        static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (texture == nullptr)
        return nullptr;
    // The new object goes through Reset and AfterLoad before the image is loaded into it.
    texture->Reset();
    texture->AfterLoad(4);
    // Asked once and used for both arguments, so data and size agree: either both come from the
    // download or they are null and 0.
    const bool available = WWW::HasDownloadedOrMayBlock(www);
    // Without the data the texture gets the engine's placeholder image.
    LoadImageIntoTexture(*texture, available ? www->GetData() : nullptr, available ? www->GetSize() : 0, false,
                         ScriptingBoolToNative(markNonReadable));
    return ScriptingWrapperOf(texture);
}

ScriptingObjectPtr WWW_get_assetBundle(ScriptingObjectPtr self)
{
    // An id of 0 stands for no bundle and skips the wrapper lookup.
    const int32_t id = WWW::GetAssetBundle(WWWOf(self));
    ScriptingObjectPtr wrapper = id != 0 ? ScriptingWrapperForInstanceID(id) : nullptr;
    if (wrapper == nullptr)
        return nullptr;
    // The wrapper is handed out only if it still has a native object and that object is an
    // AssetBundle. Otherwise scripts get null.
    Object* object = static_cast<Object*>(ScriptingObjectGetCachedPtr(wrapper));
    return object != nullptr && object->Is<AssetBundle>() ? wrapper : nullptr;
}

// 32 lowercase hexadecimal digits, two per byte in memory order.
std::string Hash128ToString(const Hash128& hash)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i)
    {
        // The high half of the byte comes first: 0xA7 at i = 3 puts 'a' at position 6 and '7' at
        // position 7.
        text[i * 2] = kDigits[hash.bytes[i] >> 4];
        text[i * 2 + 1] = kDigits[hash.bytes[i] & 15];
    }
    return text;
}

// The four words are the hash's bytes, each word little-endian.
ScriptingStringPtr Hash128_Internal_Hash128ToString(uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3)
{
    // Shifts make the result independent of the machine's byte order: u0 = 0x04030201 gives bytes
    // 01 02 03 04, so the text starts with "01020304".
    const uint32_t words[4] = {u0, u1, u2, u3};
    Hash128 hash;
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            hash.bytes[w * 4 + b] = uint8_t(words[w] >> (8 * b));
    const std::string text = Hash128ToString(hash);
    return ScriptingStringNewLength(text.c_str(), text.size());
}
} // namespace

// Pairs the managed method's full name with its native function. The name has to match the managed
// declaration exactly, and a function added above is not in the table until it has a row here.
#define ZZ_WWW_BINDINGS(ROW)                                                                                           \
    ROW("ZazavEngine.Hash128::Internal_Hash128ToString", Hash128_Internal_Hash128ToString)                             \
    ROW("ZazavEngine.WWW::InitWWW", WWW_InitWWW)                                                                       \
    ROW("ZazavEngine.WWW::InitWWWWithLimit", WWW_InitWWWWithLimit)                                                     \
    ROW("ZazavEngine.WWW::InitWWWWithOptions", WWW_InitWWWWithOptions)                                                 \
    ROW("ZazavEngine.WWW::INTERNAL_CALL_WWW", WWW_INTERNAL_CALL_WWW)                                                   \
    ROW("ZazavEngine.WWW::DestroyWWW", WWW_DestroyWWW)                                                                 \
    ROW("ZazavEngine.WWW::get_isDone", WWW_get_isDone)                                                                 \
    ROW("ZazavEngine.WWW::get_progress", WWW_get_progress)                                                             \
    ROW("ZazavEngine.WWW::get_error", WWW_get_error)                                                                   \
    ROW("ZazavEngine.WWW::get_responseHeadersString", WWW_get_responseHeadersString)                                   \
    ROW("ZazavEngine.WWW::get_bytes", WWW_get_bytes)                                                                   \
    ROW("ZazavEngine.WWW::get_size", WWW_get_size)                                                                     \
    ROW("ZazavEngine.WWW::GetTexture", WWW_GetTexture)                                                                 \
    ROW("ZazavEngine.WWW::get_assetBundle", WWW_get_assetBundle)

ZZ_DEFINE_BINDING_TABLE(GetWWWBindings, ZZ_WWW_BINDINGS)
