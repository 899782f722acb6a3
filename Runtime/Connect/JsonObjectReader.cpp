#include "Runtime/Connect/JsonObjectReader.h"

#include <cstdlib>
#include <strings.h>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Logging/LogAssert.h"

struct JsonObjectReader::Impl
{
    rapidjson::Document document;
    std::vector<const rapidjson::Value*> open;
    bool valid = false;

    const rapidjson::Value* Member(const char* name) const
    {
        if (open.empty() || name == nullptr)
            return nullptr;
        const rapidjson::Value& top = *open.back();
        const auto it = top.FindMember(name);
        return it != top.MemberEnd() ? &it->value : nullptr;
    }
};

namespace
{
// The coercions of integer fields; T is the field's type.
template <class T> T ReadInteger(const rapidjson::Value& v)
{
    if (v.IsUint64())
        return static_cast<T>(v.GetUint64());
    if (v.IsInt64())
        return static_cast<T>(v.GetInt64());
    if (v.IsNumber())
    {
        const double d = v.GetDouble();
        // Out-of-range conversion is undefined: clamp to the wider type first.
        if (!(d == d))
            return 0;
        if (d >= 1.8446744073709552e19)
            return static_cast<T>(UINT64_MAX);
        if (d <= -9.2233720368547758e18)
            return static_cast<T>(INT64_MIN);
        return d < 0 ? static_cast<T>(static_cast<int64_t>(d)) : static_cast<T>(static_cast<uint64_t>(d));
    }
    if (v.IsString())
    {
        const char* s = v.GetString();
        // Leading decimal number; strtoll/strtoull saturate on overflow.
        while (*s == ' ' || *s == '\t')
            ++s;
        if (*s == '-')
            return static_cast<T>(std::strtoll(s, nullptr, 10));
        return static_cast<T>(std::strtoull(s, nullptr, 10));
    }
    return 0;
}

bool ReadBool(const rapidjson::Value& v)
{
    if (v.IsBool())
        return v.GetBool();
    if (v.IsString())
        return strcasecmp(v.GetString(), "true") == 0;
    if (v.IsNumber())
        return v.GetDouble() != 0.0;
    return false;
}
} // namespace

JsonObjectReader::JsonObjectReader(const std::string& text) : JsonObjectReader(text.data(), text.size()) {}

JsonObjectReader::JsonObjectReader(const char* text, size_t length) : m_Impl(std::make_unique<Impl>())
{
    // Iterative, so deeply nested input cannot exhaust the stack.
    m_Impl->document.Parse<rapidjson::kParseIterativeFlag>(text != nullptr ? text : "", text != nullptr ? length : 0);
    if (m_Impl->document.HasParseError())
    {
        LogErrorF("JSON parse error: %s", rapidjson::GetParseError_En(m_Impl->document.GetParseError()));
        return;
    }
    if (!m_Impl->document.IsObject())
        return;
    m_Impl->valid = true;
    m_Impl->open.push_back(&m_Impl->document);
}

JsonObjectReader::~JsonObjectReader() = default;

bool JsonObjectReader::IsValid() const
{
    return m_Impl->valid;
}

bool JsonObjectReader::HasMember(const char* name) const
{
    return m_Impl->Member(name) != nullptr;
}

void JsonObjectReader::Transfer(uint32_t& field, const char* name)
{
    if (const rapidjson::Value* v = m_Impl->Member(name))
        field = ReadInteger<uint32_t>(*v);
}

void JsonObjectReader::Transfer(int32_t& field, const char* name)
{
    if (const rapidjson::Value* v = m_Impl->Member(name))
        field = ReadInteger<int32_t>(*v);
}

void JsonObjectReader::Transfer(uint64_t& field, const char* name)
{
    if (const rapidjson::Value* v = m_Impl->Member(name))
        field = ReadInteger<uint64_t>(*v);
}

void JsonObjectReader::Transfer(bool& field, const char* name)
{
    if (const rapidjson::Value* v = m_Impl->Member(name))
        field = ReadBool(*v);
}

void JsonObjectReader::Transfer(std::string& field, const char* name)
{
    if (const rapidjson::Value* v = m_Impl->Member(name))
        if (v->IsString())
            field.assign(v->GetString(), v->GetStringLength());
}

void JsonObjectReader::Transfer(std::vector<int32_t>& field, const char* name)
{
    const rapidjson::Value* v = m_Impl->Member(name);
    if (v == nullptr || !v->IsArray())
        return;
    field.clear();
    for (const rapidjson::Value& element : v->GetArray())
        field.push_back(ReadInteger<int32_t>(element));
}

bool JsonObjectReader::TransferObject(const char* name, const char*, const Visitor& visit)
{
    const rapidjson::Value* v = m_Impl->Member(name);
    if (v == nullptr || !v->IsObject())
        return false;
    m_Impl->open.push_back(v);
    try
    {
        if (visit)
            visit(*this);
    }
    catch (...)
    {
        m_Impl->open.pop_back();
        throw;
    }
    m_Impl->open.pop_back();
    return true;
}

void JsonObjectReader::ForEachObjectMember(const std::function<void(const std::string& name, JsonObjectReader&)>& visit)
{
    if (m_Impl->open.empty())
        return;
    const rapidjson::Value& top = *m_Impl->open.back();
    for (auto it = top.MemberBegin(); it != top.MemberEnd(); ++it)
    {
        if (!it->value.IsObject())
            continue;
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        // Entered by position, so a repeated name still reaches each value.
        m_Impl->open.push_back(&it->value);
        try
        {
            visit(name, *this);
        }
        catch (...)
        {
            m_Impl->open.pop_back();
            throw;
        }
        m_Impl->open.pop_back();
    }
}

void JsonObjectReader::ForEachMember(
    const std::function<void(const std::string& name, const MemberValue& value)>& visit) const
{
    if (m_Impl->open.empty())
        return;
    const rapidjson::Value& top = *m_Impl->open.back();
    for (auto it = top.MemberBegin(); it != top.MemberEnd(); ++it)
    {
        const rapidjson::Value& v = it->value;
        MemberValue member;
        if (v.IsInt())
        {
            member.type = MemberValue::kInt32;
            member.integer = v.GetInt();
        }
        else if (v.IsNumber())
        {
            member.type = MemberValue::kNumber;
            member.real = v.GetDouble();
        }
        else if (v.IsBool())
        {
            member.type = MemberValue::kBoolean;
            member.boolean = v.GetBool();
        }
        else if (v.IsString())
        {
            member.type = MemberValue::kString;
            member.text.assign(v.GetString(), v.GetStringLength());
        }
        else if (v.IsArray())
            member.type = MemberValue::kArray;
        else if (v.IsObject())
            member.type = MemberValue::kObject;
        visit(std::string(it->name.GetString(), it->name.GetStringLength()), member);
    }
}

std::string JsonObjectReader::MemberText(const char* name) const
{
    const rapidjson::Value* v = m_Impl->Member(name);
    if (v == nullptr)
        return std::string();
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    v->Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}
