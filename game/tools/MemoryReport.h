#pragma once
// MemoryReport: estimates the script memory the game holds by walking the
// object graph through the runtime's class metadata, counting each object
// once (strings by value), and writes the game types' static totals as an
// XML report. References count the pointer size, value types their size,
// strings 2 bytes a character plus 4. Main thread; runs to completion.
#include <cstdint>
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

    // A field of `owner` (null: a static field).
    int32_t MeasureField(script::Object* owner, script::Field* field);
    int32_t MeasureObject(script::Object* object);
    static std::string GetDisplayName(script::Class* klass);
    static int32_t GetElementCount(script::Array* array) { return script::ArrayLength(array); }
    // Base classes' instance fields first, each field once.
    static std::vector<script::Field*> GetAllFields(script::Class* klass);
    static std::string EscapeXml(const std::string& text);
    // The static-field report of the game's image under `folder`; its path.
    std::string WriteReports(const std::string& folder);
    // Where the static report's lines (types, errors) came from, for callers.
    std::vector<std::string> lines;

private:
    int32_t MeasureValue(script::Class* declared, const void* address);
    int32_t MeasureReference(script::Object* value);
    int32_t MeasureString(script::String* text);

    std::set<const void*> m_Visited;
    std::set<std::u16string> m_Strings;
};

} // namespace zz::game
