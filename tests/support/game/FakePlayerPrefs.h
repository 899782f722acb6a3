#pragma once
// The engine's player preferences in memory: ints and strings by key (the
// toolkit world keeps its own float calls), for suites whose components
// read and write them. Install binds the engine calls (a binding holds from
// its first call on, so every suite of a binary that installs it shares
// these maps) and empties them.
#include <cstdlib>
#include <map>
#include <string>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace game_test
{
struct FakePlayerPrefs
{
    static inline std::map<std::string, int32_t> ints;
    static inline std::map<std::string, std::string> strings;

    static std::string Key(script::String* s)
    {
        char* c = script::StringToCString(s);
        std::string out = c != nullptr ? c : "";
        std::free(c);
        return out;
    }
    static int32_t SetInt(script::String* k, int32_t v) { return ints[Key(k)] = v, 1; }
    static int32_t SetString(script::String* k, script::String* v) { return strings[Key(k)] = Key(v), 1; }
    static int32_t GetInt(script::String* k, int32_t d)
    {
        auto it = ints.find(Key(k));
        return it != ints.end() ? it->second : d;
    }
    static script::String* GetString(script::String* k, script::String* d)
    {
        auto it = strings.find(Key(k));
        return it != strings.end() ? script::StringNewLength(it->second.data(), it->second.size()) : d;
    }
    static int32_t HasKey(script::String* k)
    {
        const std::string key = Key(k);
        return ints.count(key) + strings.count(key) > 0 ? 1 : 0;
    }
    static void DeleteKey(script::String* k)
    {
        const std::string key = Key(k);
        ints.erase(key), strings.erase(key);
    }
    static void DeleteAll() { Reset(); }
    static void Save() {}
    static void Reset() { ints.clear(), strings.clear(); }

    static void Install()
    {
        Reset();
        script::AddInternalCall("ZazavEngine.PlayerPrefs::TrySetInt(System.String,System.Int32)", &SetInt);
        script::AddInternalCall("ZazavEngine.PlayerPrefs::TrySetSetString(System.String,System.String)", &SetString);
        script::AddInternalCall("ZazavEngine.PlayerPrefs::GetInt(System.String,System.Int32)", &GetInt);
        script::AddInternalCall("ZazavEngine.PlayerPrefs::GetString(System.String,System.String)", &GetString);
        script::AddInternalCall("ZazavEngine.PlayerPrefs::HasKey(System.String)", &HasKey);
        script::AddInternalCall("ZazavEngine.PlayerPrefs::DeleteKey(System.String)", &DeleteKey);
        script::AddInternalCall("ZazavEngine.PlayerPrefs::DeleteAll()", &DeleteAll);
        script::AddInternalCall("ZazavEngine.PlayerPrefs::Save()", &Save);
    }
};
} // namespace game_test
