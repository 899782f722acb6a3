#pragma once

// ZazavEngine.PlayerPrefs: the persistent key-value store of the platform
// (the application's user defaults). The work is native; the managed side
// adds the short getters' defaults (0, 0.0, "") and turns a "try set" that
// answers false into PlayerPrefsException. Every "@" in a key is replaced by
// "_" natively.

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
// clang-format off
#define ZZ_PLAYERPREFS_INTERNAL_CALLS(ICALL)                                                                           \
    ICALL(s_TrySetInt, "ZazavEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", int32_t(script::String*, int32_t)) \
    ICALL(s_TrySetFloat, "ZazavEngine.PlayerPrefs::TrySetFloat(System.String,System.Single)", int32_t(script::String*, float)) \
    ICALL(s_TrySetSetString, "ZazavEngine.PlayerPrefs::TrySetSetString(System.String,System.String)",                 \
          int32_t(script::String*, script::String*))                                                                   \
    ICALL(s_GetInt, "ZazavEngine.PlayerPrefs::GetInt(System.String,System.Int32)", int32_t(script::String*, int32_t))  \
    ICALL(s_GetFloat, "ZazavEngine.PlayerPrefs::GetFloat(System.String,System.Single)", float(script::String*, float)) \
    ICALL(s_GetString, "ZazavEngine.PlayerPrefs::GetString(System.String,System.String)",                             \
          script::String*(script::String*, script::String*))                                                           \
    ICALL(s_HasKey, "ZazavEngine.PlayerPrefs::HasKey(System.String)", int32_t(script::String*))                        \
    ICALL(s_DeleteKey, "ZazavEngine.PlayerPrefs::DeleteKey(System.String)", void(script::String*))                     \
    ICALL(s_DeleteAll, "ZazavEngine.PlayerPrefs::DeleteAll()", void())                                                 \
    ICALL(s_Save, "ZazavEngine.PlayerPrefs::Save()", void())
// clang-format on

// Derives from System.Exception and adds nothing.
class PlayerPrefsException : public script::Exception
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)
    void Construct(script::String* error) { m_Message = error; }
};

class PlayerPrefs : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_PLAYERPREFS_INTERNAL_CALLS)

    // The one text of a refused write, shared by the three setters.
    static constexpr const char* kStoreFailure = "Could not store preference value";

    static void SetInt(script::String* key, int32_t value) { Check(s_TrySetInt(key, value)); }
    static void SetFloat(script::String* key, float value) { Check(s_TrySetFloat(key, value)); }
    static void SetString(script::String* key, script::String* value) { Check(s_TrySetSetString(key, value)); }
    static int32_t GetInt(script::String* key, int32_t defaultValue) { return s_GetInt(key, defaultValue); }
    static int32_t GetInt(script::String* key) { return GetInt(key, 0); }
    static float GetFloat(script::String* key, float defaultValue) { return s_GetFloat(key, defaultValue); }
    static float GetFloat(script::String* key) { return GetFloat(key, 0.0f); }
    static script::String* GetString(script::String* key, script::String* defaultValue)
    {
        return s_GetString(key, defaultValue);
    }
    static script::String* GetString(script::String* key);
    static bool HasKey(script::String* key) { return s_HasKey(key) != 0; }
    static void DeleteKey(script::String* key) { s_DeleteKey(key); }
    static void DeleteAll() { s_DeleteAll(); }
    static void Save() { s_Save(); }

private:
    // Nothing is retried; the store stays as the internal call left it.
    static void Check(int32_t stored)
    {
        if (stored == 0)
            RaiseStoreFailure();
    }
    [[noreturn]] static void RaiseStoreFailure();
};

void RegisterPlayerPrefsException(script::ImageBuilder& image);
void RegisterPlayerPrefs(script::ImageBuilder& image);
} // namespace ZazavEngine
