/*
 * Turns lists of scalar values into XML and back, and named members into bytes and back. Both
 * forms lean on one number, the index of the alternative a SerialScalar holds: it picks the
 * element name in XML and is the kind byte in the binary form. XML is read with a forward-only
 * cursor, so each step has to leave it just past what it consumed, and the element name then
 * decides how the text is parsed. Bytes are read through a position that is checked before it
 * moves. Input that fails a check throws, so no partial list is returned.
 */
#include "game/data/SerializableDictionary.h"

#include <libxml/xmlreader.h>
#include <libxml/xmlwriter.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "game/data/JsonValue.h"
#include "game/data/TextUtf.h"

namespace zz::game {

namespace {
// The order must match the alternatives of SerialScalar, since its index is used directly here: an
// int32_t is alternative 4 and so "int". The cases of ParseScalar and of ByteReader::GetScalar
// follow the same numbering, and reordering would change the meaning of bytes already written.
constexpr const char* kElementNames[] = {"string", "boolean", "short", "unsignedShort", "int", "unsignedInt",
                                         "long", "unsignedLong", "float", "double"};
constexpr const char* kEntryElement = "item";
constexpr const char* kKeyElement = "key";
constexpr const char* kValueElement = "value";
constexpr const char* kCannotAdvance = "The dictionary element could not be entered.";

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// The XML Schema text forms.
std::string ScalarText(const SerialScalar& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Text>) return ToUtf8(x);
            else if constexpr (std::is_same_v<T, bool>) return x ? "true" : "false";
            else if constexpr (std::is_floating_point_v<T>) {
                // NaN and the infinities are handled first because to_chars would spell them "nan"
                // and "inf", which are not the XML Schema forms that ParseNumber looks for.
                if (std::isnan(x)) return "NaN";
                if (std::isinf(x)) return x > 0 ? "INF" : "-INF";
                char buf[64];
                // Without a precision, to_chars writes the shortest text that parses back to the
                // same value, whatever the locale: a float 0.1 gives "0.1", not the longer digits
                // of its double.
                auto r = std::to_chars(buf, buf + sizeof buf, x);
                return std::string(buf, r.ptr);
            } else return std::to_string(x);
        },
        v);
}

template <class T>
T ParseNumber(const std::string& text) {
    T value{};
    if constexpr (std::is_floating_point_v<T>) {
        if (text == "NaN") return std::numeric_limits<T>::quiet_NaN();
        if (text == "INF") return std::numeric_limits<T>::infinity();
        if (text == "-INF") return -std::numeric_limits<T>::infinity();
    }
    const char* b = text.data();
    const char* e = b + text.size();
    // from_chars takes no leading plus sign, so it is stepped over here and "+5" reads as 5.
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, value);
    // Digits that are well formed but do not fit T end here: "70000" read as int16_t is an
    // overflow, not a format error.
    if (r.ec == std::errc::result_out_of_range) throw OverflowError("Value was either too large or too small.");
    // The whole text has to be used up: "12x" stops at the x and fails, as do empty text,
    // surrounding spaces and "-1" for an unsigned type.
    if (r.ec != std::errc() || r.ptr != e) throw FormatError("Input string was not in a correct format.");
    return value;
}

SerialScalar ParseScalar(size_t kind, const std::string& text) {
    switch (kind) {
    case 0: return FromUtf8(text);
    case 1:
        if (text == "true" || text == "1") return true;
        if (text == "false" || text == "0") return false;
        throw FormatError("The string '" + text + "' is not a valid Boolean value.");
    case 2: return ParseNumber<int16_t>(text);
    case 3: return ParseNumber<uint16_t>(text);
    case 4: return ParseNumber<int32_t>(text);
    case 5: return ParseNumber<uint32_t>(text);
    case 6: return ParseNumber<int64_t>(text);
    case 7: return ParseNumber<uint64_t>(text);
    case 8: return ParseNumber<float>(text);
    default: return ParseNumber<double>(text);
    }
}

struct ReaderDeleter {
    void operator()(xmlTextReader* r) const { xmlFreeTextReader(r); }
};

class Reader {
public:
    explicit Reader(const std::string& xml)
        : r_(xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING)) {
        if (!r_) throw XmlError("The XML text could not be read.");
        // The empty handler keeps libxml2 from reporting errors on its own; they surface through
        // the negative result that Read turns into an exception.
        xmlTextReaderSetErrorHandler(r_.get(), [](void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}, nullptr);
    }
    // Moves on; false at the end of the document.
    bool Read() {
        int rc = xmlTextReaderRead(r_.get());
        if (rc < 0) throw XmlError("The XML text is not well formed.");
        return rc == 1;
    }
    // Skips what is not content (white space, comments); true on content.
    bool MoveToContent() {
        // The current node is tested before any move, so a call made while already on content
        // changes nothing and can be repeated freely.
        for (;;) {
            int t = Type();
            if (t == XML_READER_TYPE_ELEMENT || t == XML_READER_TYPE_END_ELEMENT || t == XML_READER_TYPE_TEXT ||
                t == XML_READER_TYPE_CDATA)
                return true;
            if (!Read()) return false;
        }
    }
    int Type() { return xmlTextReaderNodeType(r_.get()); }
    bool IsEmpty() { return xmlTextReaderIsEmptyElement(r_.get()) == 1; }
    std::string Name() {
        const xmlChar* n = xmlTextReaderConstLocalName(r_.get());
        return n ? reinterpret_cast<const char*>(n) : "";
    }
    void ReadStart(const char* name) {
        if (!MoveToContent() || Type() != XML_READER_TYPE_ELEMENT || Name() != name)
            throw XmlError(std::string("Element '") + name + "' was not found.");
        // Steps inside the element, onto its first child node or, when it has no children, its end
        // tag.
        Read();
    }
    void ReadEnd(const char* name) {
        if (!MoveToContent() || Type() != XML_READER_TYPE_END_ELEMENT || Name() != name)
            throw XmlError(std::string("The end of element '") + name + "' was not found.");
        Read();
    }
    // One typed element: its kind and text.
    std::pair<size_t, std::string> ReadTyped() {
        if (!MoveToContent() || Type() != XML_READER_TYPE_ELEMENT) throw XmlError("A typed element was not found.");
        std::string name = Name();
        size_t kind = 0;
        while (kind < std::size(kElementNames) && name != kElementNames[kind]) ++kind;
        if (kind == std::size(kElementNames)) throw XmlError("The element '" + name + "' names no known type.");
        std::string text;
        // libxml2 reports no end node for a self-closed element, so waiting for one would consume
        // the wrong tag. "<string/>" therefore returns empty text at once; the same form of a
        // number fails later in ParseNumber.
        if (IsEmpty()) {
            Read();
            return {kind, text};
        }
        Read();
        // Content can arrive as several nodes, so they are joined: "a<![CDATA[b]]>" gives "ab".
        // White space nodes count too, otherwise a string made only of spaces would come back
        // empty.
        while (Type() == XML_READER_TYPE_TEXT || Type() == XML_READER_TYPE_CDATA ||
               Type() == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || Type() == XML_READER_TYPE_WHITESPACE) {
            const xmlChar* v = xmlTextReaderConstValue(r_.get());
            if (v) text += reinterpret_cast<const char*>(v);
            Read();
        }
        ReadEnd(name.c_str());
        return {kind, text};
    }

private:
    std::unique_ptr<xmlTextReader, ReaderDeleter> r_;
};

} // namespace

const char* SerialElementName(size_t kind) { return kind < std::size(kElementNames) ? kElementNames[kind] : "object"; }

namespace serial_detail {

std::string WriteXml(const std::string& element, const std::vector<std::pair<SerialScalar, SerialScalar>>& entries) {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
    if (!w) {
        xmlBufferFree(buffer);
        throw XmlError("The XML writer could not be created.");
    }
    auto typed = [&](const char* wrapper, const SerialScalar& v) {
        xmlTextWriterStartElement(w, X(wrapper));
        // An int32_t key of 1 comes out as "<key><int>1</int></key>". The writer escapes markup
        // characters in the text, so strings holding "<" or "&" keep the document well formed.
        xmlTextWriterWriteElement(w, X(SerialElementName(v.index())), X(ScalarText(v).c_str()));
        xmlTextWriterEndElement(w);
    };
    xmlTextWriterStartDocument(w, nullptr, "utf-8", nullptr);
    xmlTextWriterStartElement(w, X(element.c_str()));
    for (const auto& [k, v] : entries) {
        xmlTextWriterStartElement(w, X(kEntryElement));
        typed(kKeyElement, k);
        typed(kValueElement, v);
        xmlTextWriterEndElement(w);
    }
    xmlTextWriterEndElement(w);
    int rc = xmlTextWriterEndDocument(w);
    // The order matters: freeing the writer flushes its output into the buffer, the content is
    // then copied, and only after that is the buffer freed. The result code is checked last so
    // that its exception leaves neither behind.
    xmlFreeTextWriter(w);
    std::string out(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    if (rc < 0) throw XmlError("The dictionary could not be written as XML.");
    return out;
}

std::vector<std::pair<SerialScalar, SerialScalar>> ReadXml(const std::string& xml) {
    Reader r(xml);
    std::vector<std::pair<SerialScalar, SerialScalar>> out;
    if (!r.Read() || !r.MoveToContent() || r.Type() != XML_READER_TYPE_ELEMENT) throw XmlError(kCannotAdvance);
    // A self-closed root has no end tag for the loop below to stop at, so it has to return here. A
    // root written as "<dictionary></dictionary>" passes on, and the loop finds the end tag
    // immediately.
    if (r.IsEmpty()) return out;
    if (!r.Read()) throw XmlError(kCannotAdvance);
    r.MoveToContent();
    while (r.Type() != XML_READER_TYPE_END_ELEMENT) {
        r.ReadStart(kEntryElement);
        r.ReadStart(kKeyElement);
        auto key = r.ReadTyped();
        r.ReadEnd(kKeyElement);
        r.ReadStart(kValueElement);
        auto value = r.ReadTyped();
        r.ReadEnd(kValueElement);
        r.ReadEnd(kEntryElement);
        // Values are converted only once the entry's structure has been read through its end tag.
        // Order is kept and repeated keys are not looked for here; the dictionary's Add rejects
        // those.
        out.emplace_back(ParseScalar(key.first, key.second), ParseScalar(value.first, value.second));
        if (!r.MoveToContent()) throw XmlError("The dictionary element is not closed.");
    }
    return out;
}

} // namespace serial_detail

// ---- Member lists and their bytes: a 32-bit member count, then per member
// its name (16-bit unit count, UTF-16 units), a tag (0 scalar, 1 pair) and
// the scalar(s), each a kind byte and its little-endian payload (texts as a
// 32-bit unit count and the units).

void SerializationInfo::AddValue(TextView name, Member value) {
    for (const auto& m : members_)
        if (m.first == name) throw ArgumentError("Cannot add the same member twice to a SerializationInfo object.");
    members_.emplace_back(Text(name), std::move(value));
}

const SerializationInfo::Member& SerializationInfo::Get(TextView name) const {
    for (const auto& m : members_)
        if (m.first == name) return m.second;
    throw SerializationError("Member '" + ToUtf8(name) + "' was not found.");
}

int32_t SerializationInfo::GetInt32(TextView name) const {
    // The type must match exactly, with no widening: a pair, or a scalar holding int16_t, raises
    // the cast error just as a text would.
    const Member& m = Get(name);
    const SerialScalar* s = std::get_if<SerialScalar>(&m);
    const int32_t* v = s ? std::get_if<int32_t>(s) : nullptr;
    if (!v) throw InvalidCastError("Specified cast is not valid.");
    return *v;
}

namespace {
// The bytes are copied in the host's own order, so the little-endian layout described above holds
// on little-endian hosts. ByteReader::Get mirrors this copy, and the two have to change together.
template <class T>
void Put(std::vector<uint8_t>& out, T v) {
    uint8_t b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

void PutScalar(std::vector<uint8_t>& out, const SerialScalar& s) {
    out.push_back(static_cast<uint8_t>(s.index()));
    std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Text>) {
                Put<uint32_t>(out, static_cast<uint32_t>(x.size()));
                for (char16_t c : x) Put<uint16_t>(out, c);
            } else if constexpr (std::is_same_v<T, bool>) out.push_back(x ? 1 : 0);
            else Put<T>(out, x);
        },
        s);
}

class ByteReader {
public:
    explicit ByteReader(const std::vector<uint8_t>& b) : b_(b) {}
    template <class T>
    T Get() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, b_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return v;
    }
    void Need(size_t n) const {
        // pos_ never passes the size, so the subtraction cannot wrap. Comparing against what is
        // left also avoids the overflow that pos_ + n could have.
        if (n > b_.size() - pos_) throw SerializationError("The member list ends before its data.");
    }
    bool AtEnd() const { return pos_ == b_.size(); }

    Text GetUnits(size_t count) {
        // The length is checked before the reserve: 3 units with 4 bytes left need 6, which throws
        // before memory is requested.
        Need(count * 2);
        Text t;
        t.reserve(count);
        for (size_t i = 0; i < count; ++i) t.push_back(static_cast<char16_t>(Get<uint16_t>()));
        return t;
    }
    SerialScalar GetScalar() {
        switch (Get<uint8_t>()) {
        case 0: return GetUnits(Get<uint32_t>());
        case 1: {
            uint8_t b = Get<uint8_t>();
            if (b > 1) throw SerializationError("A Boolean member holds neither 0 nor 1.");
            return b == 1;
        }
        case 2: return Get<int16_t>();
        case 3: return Get<uint16_t>();
        case 4: return Get<int32_t>();
        case 5: return Get<uint32_t>();
        case 6: return Get<int64_t>();
        case 7: return Get<uint64_t>();
        case 8: return Get<float>();
        case 9: return Get<double>();
        default: throw SerializationError("A member has an unknown kind.");
        }
    }

private:
    // Only a reference is held, so the vector has to outlive the reader.
    const std::vector<uint8_t>& b_;
    size_t pos_ = 0;
};
} // namespace

// One member "Count" holding the int32_t 2 takes 22 bytes: 4 for the member count, 2 for the
// name's length, 10 for its five units, 1 for the tag, 1 for the kind and 4 for the value.
std::vector<uint8_t> SerializationInfo::ToBytes() const {
    std::vector<uint8_t> out;
    Put<uint32_t>(out, static_cast<uint32_t>(members_.size()));
    for (const auto& [name, member] : members_) {
        Put<uint16_t>(out, static_cast<uint16_t>(name.size()));
        for (char16_t c : name) Put<uint16_t>(out, c);
        if (const auto* s = std::get_if<SerialScalar>(&member)) {
            out.push_back(0);
            PutScalar(out, *s);
        } else {
            const Pair& p = std::get<Pair>(member);
            out.push_back(1);
            PutScalar(out, p.first);
            PutScalar(out, p.second);
        }
    }
    return out;
}

SerializationInfo SerializationInfo::FromBytes(const std::vector<uint8_t>& bytes) {
    ByteReader r(bytes);
    SerializationInfo info;
    // With a count of 3 in 10 bytes, the check below finds 12 > 10 and asks for 11 bytes, which
    // throws; a plausible count asks for 0 and passes.
    uint32_t count = r.Get<uint32_t>();
    // Every member takes at least four bytes: a count beyond that is a lie.
    r.Need(static_cast<size_t>(count) * 4 > bytes.size() ? bytes.size() + 1 : 0);
    for (uint32_t i = 0; i < count; ++i) {
        Text name = r.GetUnits(r.Get<uint16_t>());
        uint8_t tag = r.Get<uint8_t>();
        if (tag == 0) info.AddValue(name, r.GetScalar());
        else if (tag == 1) {
            // Key and value are read in separate statements because the order in which function
            // arguments are evaluated is unspecified, and the key's bytes come first.
            SerialScalar k = r.GetScalar();
            SerialScalar v = r.GetScalar();
            info.AddValue(name, Pair(std::move(k), std::move(v)));
        } else throw SerializationError("A member has an unknown form.");
    }
    // Bytes left over mean the count and the data disagree, so the list is rejected rather than
    // cut short.
    if (!r.AtEnd()) throw SerializationError("The member list is followed by stray bytes.");
    return info;
}

} // namespace zz::game
