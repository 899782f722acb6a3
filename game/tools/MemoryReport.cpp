/*
 * Estimates script memory from the runtime's class metadata and writes it as two XML files.
 * WriteReports measures the static fields of the game image's types in name order, writes the
 * first file, then hands over to WriteObjects, which measures the instance fields of loaded engine
 * objects. A field goes through MeasureField to MeasureValue, and references go on through
 * MeasureReference, MeasureObject and MeasureString, which lead further down the graph. Both
 * passes share m_Visited and m_Strings, so the order of the walk decides which type or object is
 * charged for shared data.
 */
#include "game/tools/MemoryReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "engine-api/Object.h"
#include "engine-api/Resources.h"
#include "platform/scriptruntime/ScriptReflection.h"

namespace zz::game
{
namespace
{
// Both names are compared, so a class called String in another namespace is still walked as an
// ordinary object.
bool IsStringClass(script::Class* klass)
{
    return std::string(script::ClassGetName(klass)) == "String" &&
           std::string(script::ClassGetNamespace(klass)) == "System";
}

// The returned name must be freed by the caller, so it is copied first; a null result becomes an
// empty name.
std::string FullName(script::Class* klass)
{
    char* full = script::ClassGetFullName(klass);
    std::string name = full != nullptr ? full : "";
    std::free(full);
    return name;
}

// Takes a snapshot of the loaded engine objects with name and instance id. A script exception is
// turned into a std::runtime_error, so it leaves here as an ordinary C++ error.
std::vector<MemoryReport::LoadedObject> EngineObjects()
{
    std::vector<MemoryReport::LoadedObject> out;
    try
    {
        auto all = ZazavEngine::Resources::FindObjectsOfTypeAll<ZazavEngine::Object>();
        for (int32_t i = 0; i < all.Length(); ++i)
        {
            ZazavEngine::Object* o = all[i];
            // Null entries are dropped because the name and id are read from the object itself.
            if (o == nullptr)
                continue;
            char* name = script::StringToCString(o->get_name());
            out.push_back({o, name != nullptr ? name : "", o->GetInstanceID()});
            std::free(name);
        }
    }
    catch (const script::ManagedException&)
    {
        throw std::runtime_error("MemoryReport: the engine's objects cannot be listed");
    }
    return out;
}

// An enum is measured as the integer type under it: one based on a byte counts 1, one based on
// Int32 counts 4.
int32_t ValueSize(script::Class* klass)
{
    if (script::ClassIsEnum(klass))
        klass = script::ClassGetEnumBaseType(klass);
    return static_cast<int32_t>(script::ClassGetValueSize(klass));
}
} // namespace

// Each character is translated once in a single pass, so the ampersand that begins an inserted
// entity is not escaped again. Display names of generic types need this, as they carry angle
// brackets.
std::string MemoryReport::EscapeXml(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// Works by recursion over generic arguments and enclosing types. The raw name of a generic class
// ends in a backtick and its argument count; that tail is cut, and the real arguments are added in
// angle brackets. A class Inner declared in Outer becomes Outer.Inner.
std::string MemoryReport::GetDisplayName(script::Class* klass)
{
    std::string name = script::ClassGetName(klass);
    const size_t tick = name.find('`');
    if (tick != std::string::npos)
        name.erase(tick);
    if (script::ClassIsInflated(klass))
    {
        name += "<";
        for (int i = 0; i < script::ClassGetGenericArgumentCount(klass); ++i)
            name += (i > 0 ? ", " : "") + GetDisplayName(script::ClassGetGenericArgument(klass, i));
        name += ">";
    }
    if (script::Class* outer = script::ClassGetDeclaringType(klass))
        name = GetDisplayName(outer) + "." + name;
    return name;
}

// Recurses to the root class, whose null parent ends the recursion, and appends own fields on the
// way back. Static fields are left out because they belong to the type, not to an instance.
std::vector<script::Field*> MemoryReport::GetAllFields(script::Class* klass)
{
    std::vector<script::Field*> out;
    if (klass == nullptr)
        return out;
    out = GetAllFields(script::ClassGetParent(klass));
    for (int i = 0; i < script::ClassGetFieldCount(klass); ++i)
    {
        script::Field* f = script::ClassGetField(klass, i);
        if ((script::FieldGetFlags(f) & script::kFieldStatic) == 0)
            out.push_back(f);
    }
    return out;
}

// Strings are told apart by content, not by address: the first "abc" counts 2 * 3 + 4 = 10, and a
// later equal string counts 0 even if it is another object. The pointer to the string is added by
// the caller.
int32_t MemoryReport::MeasureString(script::String* text)
{
    const std::u16string value(script::StringChars(text), static_cast<size_t>(script::StringLength(text)));
    if (!m_Strings.insert(value).second)
        return 0;
    return 2 * script::StringLength(text) + 4;
}

// Counts the pointer, plus what it leads to when that is reached for the first time. With 8-byte
// pointers an array of three Int32 counts 8 + 3 * 4 = 20, and a second reference to it counts 8. A
// string array holding "ab" and null counts 8 + 2 * 8 + 8 = 32 if "ab" is new.
int32_t MemoryReport::MeasureReference(script::Object* value)
{
    if (value == nullptr)
        return kPointerSize;
    script::Class* type = script::ObjectGetClass(value);
    if (script::ClassIsArray(type))
    {
        int32_t size = kPointerSize;
        auto* array = reinterpret_cast<script::Array*>(value);
        // Marked before the elements are walked, so a path that leads back to this array ends here
        // instead of recursing forever.
        if (!m_Visited.insert(value).second)
            return size;
        const int32_t n = GetElementCount(array);
        script::Class* element = script::ClassGetElementClass(type);
        // Value elements lie inline in the array, so length times size is enough and no element is
        // visited.
        if (script::ClassIsValueType(element))
            return size + n * ValueSize(element);
        // Each slot counts a pointer, null slots included; the items then add only what they hold.
        size += n * kPointerSize;
        for (int32_t i = 0; i < n; ++i)
        {
            script::Object* item = script::ArrayGetReference(array, i);
            if (item == nullptr)
                continue;
            // Strings branch off to the by-content set, since MeasureObject tells objects apart by
            // address.
            if (IsStringClass(script::ObjectGetClass(item)))
                size += MeasureString(reinterpret_cast<script::String*>(item));
            else
                size += MeasureObject(item);
        }
        return size;
    }
    if (IsStringClass(type))
        return kPointerSize + MeasureString(reinterpret_cast<script::String*>(value));
    return kPointerSize + MeasureObject(value);
}

// A value type counts its declared size, and references inside a struct are not followed.
// Otherwise, also when the declared class is null, a pointer is read from the address, which must
// therefore be the field's storage.
int32_t MemoryReport::MeasureValue(script::Class* declared, const void* address)
{
    if (declared != nullptr && script::ClassIsValueType(declared))
        return ValueSize(declared);
    return MeasureReference(*static_cast<script::Object* const*>(address));
}

// Resolves the declared class and the storage address, then leaves the counting to MeasureValue.
// An Int32 constant without storage still counts 4, while a constant of a reference type throws;
// the callers decide whether that is reported or ignored.
int32_t MemoryReport::MeasureField(script::Object* owner, script::Field* field)
{
    script::Class* declared = script::ClassFromType(script::FieldGetType(field));
    // The offset is in bytes from the start of the object, hence the char pointer.
    const void* address = owner == nullptr ? script::FieldGetStaticAddress(field)
                                           : reinterpret_cast<const char*>(owner) + script::FieldGetOffset(field);
    if (address == nullptr)
    {
        // A constant has no storage: its value type's size.
        if (declared != nullptr && script::ClassIsValueType(declared))
            return ValueSize(declared);
        throw std::runtime_error("no storage");
    }
    return MeasureValue(declared, address);
}

// Sums the fields of an object not seen before. Null and repeats give 0, so the caller has to add
// the pointer, and no object header enters the sum.
int32_t MemoryReport::MeasureObject(script::Object* object)
{
    // Inserting before the walk is what ends cycles: two objects that point at each other are each
    // entered once.
    if (object == nullptr || !m_Visited.insert(object).second)
        return 0;
    int32_t size = 0;
    for (script::Field* field : GetAllFields(script::ObjectGetClass(object)))
    {
        try
        {
            size += MeasureField(object, field);
        }
        catch (...)
        {
            // An unmeasurable field counts nothing; the walk goes on.
        }
    }
    return size;
}

// Throws if the image cannot be opened or a file cannot be written, while a static field that
// fails to measure costs only an error line. The static report is already closed when WriteObjects
// starts, so it survives a failure there.
std::string MemoryReport::WriteReports(const std::string& folder)
{
    script::Image* image = script::AssemblyOpen(script::DomainGet(), kImageName);
    if (image == nullptr)
        throw std::runtime_error(std::string("MemoryReport: no image ") + kImageName);
    std::vector<std::pair<std::string, script::Class*>> types;
    for (int i = 0; i < script::ImageGetClassCount(image); ++i)
    {
        script::Class* k = script::ImageGetClass(image, i);
        char* full = script::ClassGetFullName(k);
        types.emplace_back(full != nullptr ? full : "", k);
        std::free(full);
    }
    // Sorting fixes the walk order, and with it who is charged for an object that several statics
    // share: the first type by name.
    std::sort(types.begin(), types.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Without this a second run on the same instance would take everything for already counted.
    m_Visited.clear();
    m_Strings.clear();
    lines.clear();
    std::filesystem::create_directories(folder);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // One stamp serves both files, so a pair can be matched by name.
    const std::string base = folder + "/memory_" + stamp;
    const std::string path = base + kStaticSuffix;
    int64_t total = 0;
    for (const auto& [fullName, klass] : types)
    {
        // An enum's static fields are its named constants, not held data. A generic definition has
        // no static storage of its own; its closed forms do.
        if (script::ClassIsEnum(klass) || script::ClassIsGeneric(klass))
            continue;
        int32_t typeTotal = 0;
        bool measured = false;
        for (int i = 0; i < script::ClassGetFieldCount(klass); ++i)
        {
            script::Field* f = script::ClassGetField(klass, i);
            if ((script::FieldGetFlags(f) & script::kFieldStatic) == 0)
                continue;
            try
            {
                typeTotal += MeasureField(nullptr, f);
                // Set only after a field was measured, so a type without statics, or whose statics
                // all failed, gets no type line.
                measured = true;
            }
            catch (const std::exception& error)
            {
                // Errors go into the same list and so stand ahead of their type's line.
                lines.push_back("  <error message=\"" + EscapeXml(error.what()) + "\" field=\"" +
                                EscapeXml(script::FieldGetName(f)) + "\"/>");
            }
        }
        if (measured)
        {
            lines.push_back("  <type name=\"" + EscapeXml(GetDisplayName(klass)) + "\" bytes=\"" +
                            std::to_string(typeTotal) + "\"/>");
            total += typeTotal;
        }
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<memory>\n";
    // The total precedes the lines, which is why they were collected first.
    file << "  <total bytes=\"" << total << "\"/>\n";
    for (const std::string& line : lines)
        file << line << '\n';
    file << "</memory>\n";
    file.close();
    // Checked after close, because buffered data may reach the disk, or fail to, only then.
    if (!file)
        throw std::runtime_error("MemoryReport: cannot write " + path);
    // The visited set is kept: what the statics reach counts 0 below.
    WriteObjects(base + kObjectsSuffix);
    return path;
}

// Measures each listed object's fields and writes one line for it. A referent already seen in the
// static pass or under an earlier object adds only its pointer.
void MemoryReport::WriteObjects(const std::string& path)
{
    std::vector<LoadedObject> objects = loadedObjects ? loadedObjects() : EngineObjects();
    std::vector<std::pair<std::string, LoadedObject>> sorted;
    sorted.reserve(objects.size());
    for (LoadedObject& o : objects)
        if (o.object != nullptr)
            sorted.emplace_back(FullName(script::ObjectGetClass(o.object)), std::move(o));
    // Name and instance id break ties, so the order does not follow the engine's listing. This
    // matters because a shared referent is charged to the first object that reaches it.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second.name != b.second.name)
            return a.second.name < b.second.name;
        return a.second.instanceId < b.second.instanceId;
    });
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    // Checked before the walk, as error lines are written during it.
    if (!file)
        throw std::runtime_error("MemoryReport: cannot write " + path);
    file << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<memory>\n";
    std::vector<std::string> buffer;
    int64_t total = 0;
    for (const auto& [typeName, o] : sorted)
    {
        script::Class* klass = script::ObjectGetClass(o.object);
        int32_t objectTotal = 0;
        for (script::Field* f : GetAllFields(klass))
        {
            try
            {
                objectTotal += MeasureField(o.object, f);
            }
            catch (const std::exception& error)
            {
                // Written at once, ahead of the total.
                file << "  <error message=\"" << EscapeXml(error.what()) << "\" field=\""
                     << EscapeXml(script::FieldGetName(f)) << "\"/>\n";
            }
        }
        total += objectTotal;
        char id[16];
        // The cast prints a negative id as its 32-bit pattern: -2 becomes FFFFFFFE.
        std::snprintf(id, sizeof id, "%08X", static_cast<uint32_t>(o.instanceId));
        buffer.push_back("  <object type=\"" + EscapeXml(GetDisplayName(klass)) + "\" name=\"" + EscapeXml(o.name) +
                         "\" bytes=\"" + std::to_string(objectTotal) + "\" id=\"" + id + "\"/>");
    }
    file << "  <objects bytes=\"" << total << "\"/>\n";
    for (const std::string& line : buffer)
        file << line << '\n';
    file << "</memory>\n";
    file.close();
    if (!file)
        throw std::runtime_error("MemoryReport: cannot write " + path);
    // Set last, so after a failed write it still holds its previous value.
    objectsPath = path;
}

} // namespace zz::game
