#pragma once
// MemoryReport: estimates the script memory the game holds by walking the
// object graph through the runtime's class metadata, counting each object
// once (strings by value), and writes two XML reports: the game types'
// static totals, then every loaded engine object's instance totals. References count the pointer size, value types their size,
// strings 2 bytes a character plus 4. Main thread; runs to completion.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{

class MemoryReport
{
public:
    static constexpr int32_t kPointerSize = static_cast<int32_t>(sizeof(void*));
    static constexpr const char* kImageName = "ZazavGame.dll";
    static constexpr const char* kStaticSuffix = "_statics.xml";
    static constexpr const char* kObjectsSuffix = "_objects.xml";

    // A loaded engine object as the second report lists it.
    struct LoadedObject
    {
        script::Object* object = nullptr;
        std::string name;
        int32_t instanceId = 0;
    };
    // Where the loaded objects come from; empty: the engine's
    // Resources.FindObjectsOfTypeAll of its base object class.
    static inline std::function<std::vector<LoadedObject>()> loadedObjects;

    // A field of `owner` (null: a static field).
    int32_t MeasureField(script::Object* owner, script::Field* field);
    int32_t MeasureObject(script::Object* object);
    static std::string GetDisplayName(script::Class* klass);
    static int32_t GetElementCount(script::Array* array) { return script::ArrayLength(array); }
    // Base classes' instance fields first, each field once.
    static std::vector<script::Field*> GetAllFields(script::Class* klass);
    static std::string EscapeXml(const std::string& text);
    // Both reports under `folder`; the static report's path (the other's
    // is objectsPath). An object reached by the first counts 0 in the second.
    std::string WriteReports(const std::string& folder);
    std::string objectsPath;
    // Where the static report's lines (types, errors) came from, for callers.
    std::vector<std::string> lines;

private:
    void WriteObjects(const std::string& path);
    int32_t MeasureValue(script::Class* declared, const void* address);
    int32_t MeasureReference(script::Object* value);
    int32_t MeasureString(script::String* text);

    std::set<const void*> m_Visited;
    std::set<std::u16string> m_Strings;
};

} // namespace zz::game
