#include "game/data/DataNodeSerializer.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "game/data/JsonValue.h"
#include "game/data/TextUtf.h"

namespace zz::game {

const char16_t* const DataNodeSerializer::kDefaultRootName = u"Root";

DataNode& DataNodeSerializer::Root() {
    if (!root_) root_ = std::make_unique<DataNode>(kDefaultRootName);
    return *root_;
}

void DataNodeSerializer::Serialize(const IDataNodeSerializable& object, TextView rootName) {
    Root().SetName(Text(rootName));
    object.Write(Root());
    WriteTree();
}

void DataNodeSerializer::Deserialize(IDataNodeSerializable& object, TextView rootName) {
    Root().SetName(Text(rootName));
    ReadTree();
    object.Read(Root());
}

// ---- JSON writing ----

namespace {

[[noreturn]] void Unsupported() { throw NotSupportedError("System.Object"); }

template <class Writer>
void WriteValue(Writer& w, const DataNodeValue& value, int depth) {
    if (depth > DataNodeSerializer::kMaxDepth) Unsupported();
    std::visit(
        [&](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>) w.Null();
            else if constexpr (std::is_same_v<V, Text>) {
                std::string s = ToUtf8(v);
                w.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
            } else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
                // JSON has no NaN or infinities.
                if (!std::isfinite(v)) Unsupported();
                std::string s = ToUtf8(std::is_same_v<V, float> ? FloatText(static_cast<float>(v)) : DoubleText(static_cast<double>(v)));
                w.RawValue(s.data(), s.size(), rapidjson::kNumberType);
            } else if constexpr (std::is_same_v<V, int16_t> || std::is_same_v<V, uint16_t> || std::is_same_v<V, int32_t>) {
                w.Int(static_cast<int32_t>(v));
            } else if constexpr (std::is_same_v<V, int64_t> || std::is_same_v<V, uint32_t>) {
                w.Int64(static_cast<int64_t>(v));
            } else if constexpr (std::is_same_v<V, uint64_t>) {
                w.Uint64(v);
            } else if constexpr (std::is_same_v<V, bool>) {
                w.Bool(v);
            } else if constexpr (std::is_same_v<V, DataEnum>) {
                w.Int(v.value);
            } else if constexpr (std::is_same_v<V, DataSequence>) {
                w.StartArray();
                if (v)
                    for (const DataNodeValue& e : *v) WriteValue(w, e, depth + 1);
                w.EndArray();
            } else if constexpr (std::is_same_v<V, DataDictionary>) {
                w.StartObject();
                if (v)
                    for (const auto& [k, e] : *v) {
                        const Text* key = std::get_if<Text>(&k.value);
                        if (!key) throw InvalidCastError("Specified cast is not valid.");
                        std::string s = ToUtf8(*key);
                        w.Key(s.data(), static_cast<rapidjson::SizeType>(s.size()));
                        WriteValue(w, e, depth + 1);
                    }
                w.EndObject();
            } else {
                Unsupported();
            }
        },
        value.value);
}

template <class Writer>
void WriteNode(Writer& w, const DataNode& node, int depth) {
    if (depth > DataNodeSerializer::kMaxDepth) Unsupported();
    if (node.Attributes().Count() == 0 && node.Children().empty()) return;
    std::string name = ToUtf8(node.Name());
    w.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
    w.StartObject();
    for (const auto& [key, value] : node.Attributes().Entries()) {
        std::string k = ToUtf8(key);
        w.Key(k.data(), static_cast<rapidjson::SizeType>(k.size()));
        WriteValue(w, value, depth + 1);
    }
    for (const DataNodeRef& child : node.Children()) WriteNode(w, *child, depth + 1);
    w.EndObject();
}

template <class Writer>
void WriteTreeWith(Writer& w, const DataNode& root) {
    w.StartObject();
    WriteNode(w, root, 0);
    w.EndObject();
}

// ---- JSON reading: a pull reader over the tokens of rapidjson's iterative
// SAX parse (the whole text is checked before the first token is handed out).

enum class Token { None, ObjectStart, PropertyName, ObjectEnd, ArrayStart, ArrayEnd, Integer, Int64, Double, String, Boolean, Null };

struct TokenRecord {
    Token token;
    std::string text;
};

struct TokenHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TokenHandler> {
    std::vector<TokenRecord> tokens;
    int depth = 0;
    bool tooDeep = false;
    bool Null() { return Add(Token::Null, ""); }
    bool Bool(bool b) { return Add(Token::Boolean, b ? "True" : "False"); }
    bool Int(int i) { return Add(Token::Integer, std::to_string(i)); }
    bool Uint(unsigned u) { return Add(u <= INT32_MAX ? Token::Integer : Token::Int64, std::to_string(u)); }
    bool Int64(int64_t i) { return Add(Token::Int64, std::to_string(i)); }
    bool Uint64(uint64_t u) { return Add(Token::Int64, std::to_string(u)); }
    bool Double(double d) { return Add(Token::Double, ToUtf8(DoubleText(d))); }
    bool String(const char* s, rapidjson::SizeType n, bool) { return Add(Token::String, std::string(s, n)); }
    bool Key(const char* s, rapidjson::SizeType n, bool) { return Add(Token::PropertyName, std::string(s, n)); }
    bool StartObject() { return Open(Token::ObjectStart); }
    bool EndObject(rapidjson::SizeType) { return --depth, Add(Token::ObjectEnd, ""); }
    bool StartArray() { return Open(Token::ArrayStart); }
    bool EndArray(rapidjson::SizeType) { return --depth, Add(Token::ArrayEnd, ""); }
    bool Open(Token t) {
        // The outer object plus 256 levels of nodes.
        if (++depth > DataNodeSerializer::kMaxDepth + 1) return tooDeep = true, false;
        return Add(t, "");
    }
    bool Add(Token t, std::string s) {
        tokens.push_back({t, std::move(s)});
        return true;
    }
};

class JsonTokenReader {
public:
    explicit JsonTokenReader(const std::string& text) {
        rapidjson::Reader reader;
        rapidjson::StringStream stream(text.c_str());
        rapidjson::ParseResult ok = reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseStopWhenDoneFlag>(stream, handler_);
        if (handler_.tooDeep) throw FormatError("JSON text nests deeper than 256 levels");
        if (!ok)
            throw FormatError(std::string("JSON text is not valid: ") + rapidjson::GetParseError_En(ok.Code()) + " at offset " +
                              std::to_string(ok.Offset()));
    }
    // False when no token is left.
    bool Read() {
        if (next_ >= handler_.tokens.size()) return false;
        current_ = next_++;
        return true;
    }
    Token token() const { return handler_.tokens[current_].token; }
    const std::string& text() const { return handler_.tokens[current_].text; }

private:
    TokenHandler handler_;
    size_t next_ = 0;
    size_t current_ = 0;
};

void ReadNode(JsonTokenReader& reader, DataNode& node, int depth) {
    if (depth > DataNodeSerializer::kMaxDepth) throw FormatError("JSON text nests deeper than 256 levels");
    Text pendingName;
    // Only the outer object's property of the root's name merges into the
    // root; a child of the same name inside it stays a child.
    bool mergeable = node.IsRoot();
    while (reader.Read()) {
        switch (reader.token()) {
        case Token::PropertyName: pendingName = FromUtf8(reader.text()); break;
        case Token::ObjectStart:
            if (mergeable && node.Name() == pendingName) {
                mergeable = false;
                break;
            }
            ReadNode(reader, *node.AddChild(pendingName), depth + 1);
            break;
        case Token::ArrayStart: ReadNode(reader, *node.AddChild(pendingName), depth + 1); break;
        case Token::ObjectEnd:
        case Token::ArrayEnd: return;
        case Token::Integer:
        case Token::Int64:
        case Token::Double:
        case Token::String:
        case Token::Boolean:
            DataNode::SetValue(node, pendingName, FromUtf8(reader.text()));
            pendingName.clear();
            break;
        default: break;
        }
    }
}

} // namespace

JsonDataNodeSerializer::~JsonDataNodeSerializer() = default;

void JsonDataNodeSerializer::WriteTree() {
    rapidjson::StringBuffer out;
    // What was written before an unsupported value stays in the buffer.
    struct Flush {
        rapidjson::StringBuffer& out;
        Text& buffer;
        ~Flush() { buffer += FromUtf8(std::string_view(out.GetString(), out.GetSize())); }
    } flush{out, buffer_};
    if (prettyPrint) {
        rapidjson::PrettyWriter<rapidjson::StringBuffer> w(out);
        w.SetIndent(' ', 2);
        WriteTreeWith(w, Root());
    } else {
        rapidjson::Writer<rapidjson::StringBuffer> w(out);
        WriteTreeWith(w, Root());
    }
}

void JsonDataNodeSerializer::ReadTree() {
    JsonTokenReader reader(ToUtf8(pendingText_));
    if (!reader.Read()) return;
    ReadNode(reader, Root(), 0);
}

Text JsonDataNodeSerializer::ToText(const IDataNodeSerializable& object, TextView rootName, bool pretty) {
    prettyPrint = pretty;
    Serialize(object, rootName);
    return buffer_;
}

void JsonDataNodeSerializer::SaveToFile(const std::string& path, const IDataNodeSerializable& object, TextView rootName, bool pretty) {
    Text text = ToText(object, rootName, pretty);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw IOError("Could not open the file for writing: " + path);
    std::string bytes = ToUtf8(text);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f) throw IOError("Could not write the file: " + path);
}

void JsonDataNodeSerializer::FromText(TextView text, IDataNodeSerializable& object, TextView rootName) {
    pendingText_ = Text(text);
    Deserialize(object, rootName);
}

void JsonDataNodeSerializer::LoadFromFile(const std::string& path, IDataNodeSerializable& object, TextView rootName) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw IOError("Could not find file: " + path);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string bytes = ss.str();
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
    FromText(FromUtf8(bytes), object, rootName);
}

} // namespace zz::game
