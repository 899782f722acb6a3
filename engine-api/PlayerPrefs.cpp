/*
 * Supplies the default for the short string getter, raises the error for a refused write, and
 * registers the store and its exception with the script runtime. The setters hand the engine's
 * answer to a check, and a zero answer ends in RaiseStoreFailure, so a failed write reaches the
 * caller as an exception, not a return value.
 */
#include "engine-api/PlayerPrefs.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
script::String* PlayerPrefs::GetString(script::String* key)
{
    // The default string is made before the lookup, whether or not the key exists.
    return GetString(key, script::StringNew(""));
}

void PlayerPrefs::RaiseStoreFailure()
{
    auto* e = script::New<PlayerPrefsException>();
    e->Construct(script::StringNew(kStoreFailure));
    // Must not return: the function is declared noreturn.
    script::Raise(e);
}

void RegisterPlayerPrefsException(script::ImageBuilder& image)
{
    image.Class<PlayerPrefsException>("ZazavEngine", "PlayerPrefsException")
        .Parent(script::ClassFromName(script::GetCorlib(), "System", "Exception"))
        .Sealed()
        .Method(".ctor", &PlayerPrefsException::Construct,
                script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName |
                    script::kMethodRTSpecialName);
}

void RegisterPlayerPrefs(script::ImageBuilder& image)
{
    using P = PlayerPrefs;
    // The casts pick one overload each, since the bare name of an overloaded method gives no
    // single address.
    image.Class<P>("ZazavEngine", "PlayerPrefs")
        .Sealed()
        .Method("SetInt", &P::SetInt)
        .Method("GetInt", static_cast<int32_t (*)(script::String*, int32_t)>(&P::GetInt))
        .Method("GetInt", static_cast<int32_t (*)(script::String*)>(&P::GetInt))
        .Method("SetFloat", &P::SetFloat)
        .Method("GetFloat", static_cast<float (*)(script::String*, float)>(&P::GetFloat))
        .Method("GetFloat", static_cast<float (*)(script::String*)>(&P::GetFloat))
        .Method("SetString", &P::SetString)
        .Method("GetString", static_cast<script::String* (*)(script::String*, script::String*)>(&P::GetString))
        .Method("GetString", static_cast<script::String* (*)(script::String*)>(&P::GetString))
        .Method("HasKey", &P::HasKey)
        .Method("DeleteKey", &P::DeleteKey)
        .Method("DeleteAll", &P::DeleteAll)
        .Method("Save", &P::Save);
}
} // namespace ZazavEngine
