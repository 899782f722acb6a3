#include "Runtime/Connect/JsonObjectWriter.h"

#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

struct JsonObjectWriter::Impl
{
    // An event's members fit in the first chunk: a writer per event then
    // costs no 64 KiB chunk of the pool's default size.
    char firstChunk[2048];
    rapidjson::MemoryPoolAllocator<> allocator{firstChunk, sizeof firstChunk};
    rapidjson::Document document{&allocator};
    // The container being filled; the document itself at the bottom.
    std::vector<rapidjson::Value*> open;

    void Add(const char* name, rapidjson::Value& value)
    {
        rapidjson::Value& top = *open.back();
        auto& allocator = document.GetAllocator();
        if (top.IsArray())
            top.PushBack(value, allocator);
        else
            top.AddMember(rapidjson::Value(name != nullptr ? name : "", allocator), value, allocator);
    }

    void AddNested(const char* name, rapidjson::Type type, JsonObjectWriter& self, const Filler& fill)
    {
        rapidjson::Value nested(type);
        open.push_back(&nested);
        try
        {
            if (fill)
                fill(self);
        }
        catch (...)
        {
            open.pop_back();
            throw;
        }
        open.pop_back();
        Add(name, nested);
    }
};

JsonObjectWriter::JsonObjectWriter(uint32_t) : m_Impl(std::make_unique<Impl>())
{
    m_Impl->document.SetObject();
    m_Impl->open.push_back(&m_Impl->document);
}

JsonObjectWriter::~JsonObjectWriter() = default;

void JsonObjectWriter::Transfer(const std::string& value, const char* name)
{
    rapidjson::Value v(value.data(), static_cast<rapidjson::SizeType>(value.size()), m_Impl->document.GetAllocator());
    m_Impl->Add(name, v);
}

void JsonObjectWriter::Transfer(const char* value, const char* name)
{
    Transfer(std::string(value != nullptr ? value : ""), name);
}

void JsonObjectWriter::Transfer(uint32_t value, const char* name)
{
    rapidjson::Value v(value);
    m_Impl->Add(name, v);
}

void JsonObjectWriter::Transfer(int32_t value, const char* name)
{
    rapidjson::Value v(value);
    m_Impl->Add(name, v);
}

void JsonObjectWriter::Transfer(uint64_t value, const char* name)
{
    rapidjson::Value v(value);
    m_Impl->Add(name, v);
}

void JsonObjectWriter::Transfer(bool value, const char* name)
{
    rapidjson::Value v(value);
    m_Impl->Add(name, v);
}

void JsonObjectWriter::Transfer(double value, const char* name)
{
    rapidjson::Value v(value);
    m_Impl->Add(name, v);
}

void JsonObjectWriter::TransferObject(const char* name, const Filler& fill)
{
    m_Impl->AddNested(name, rapidjson::kObjectType, *this, fill);
}

void JsonObjectWriter::TransferArray(const char* name, const Filler& fill)
{
    m_Impl->AddNested(name, rapidjson::kArrayType, *this, fill);
}

std::string JsonObjectWriter::ToString(bool pretty) const
{
    rapidjson::StringBuffer buffer;
    if (pretty)
    {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent(' ', 4);
        m_Impl->document.Accept(writer);
    }
    else
    {
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        m_Impl->document.Accept(writer);
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}
