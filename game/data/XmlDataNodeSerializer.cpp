/*
 * Writes a data node tree as an XML document through libxml2 and reads one back. WriteTree builds
 * the document that SaveDocument and ToText print; LoadDocument and FromSource fill the same
 * document_, from which ReadTree fills the node tree. Node attributes become child elements
 * holding text, not XML attributes, so on reading the shape of an element decides whether it is a
 * value or a node.
 */
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <cstdint>
#include <cstring>

#include "game/data/DataNodeSerializer.h"
#include "game/data/TextUtf.h"

namespace zz::game {

// Owns one libxml2 document. Replacing or destroying it frees the old tree, and node pointers into
// that tree die with it.
struct XmlDataNodeSerializer::Document {
    xmlDocPtr doc = nullptr;
    ~Document() { Reset(nullptr); }
    void Reset(xmlDocPtr next) {
        if (doc) xmlFreeDoc(doc);
        doc = next;
    }
};

namespace {

// The pointer lasts only as long as the string. A temporary such as X(ElementName(key)) lives
// until the call ends, which is enough because libxml2 copies the name.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

// No network, no DTD, no entity expansion: a document can neither reach out
// nor grow.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void SilentErrors(void*, const char*, ...) {}

std::string ElementName(const Text& name) {
    std::string n = ToUtf8(name);
    // A name that is not an XML name would make a broken document.
    if (xmlValidateName(X(n), 0) != 0) throw NotSupportedError("not an XML element name: " + n);
    return n;
}

// XML 1.0 has no way to write most control characters: refuse rather than
// write a document no reader accepts.
void CheckXmlText(TextView text) {
    for (char16_t c : text)
        if ((c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || c == 0xFFFE || c == 0xFFFF)
            throw NotSupportedError("a character XML cannot hold");
}

void WriteNode(xmlNodePtr parent, const DataNode& node, int depth) {
    if (depth > DataNodeSerializer::kMaxDepth) throw NotSupportedError("System.Object");
    // A node with neither attributes nor children leaves no element in the document.
    if (node.Attributes().Count() == 0 && node.Children().empty()) return;
    xmlNodePtr element = xmlNewChild(parent, nullptr, X(ElementName(node.Name())), nullptr);
    for (const auto& [key, value] : node.Attributes().Entries()) {
        Text valueText = value.ToText();
        CheckXmlText(valueText);
        std::string text = ToUtf8(valueText);
        xmlNodePtr a = xmlNewChild(element, nullptr, X(ElementName(key)), nullptr);
        // The value is added as a text node because xmlNewChild treats its content argument as
        // text with entity references, where the ampersand in "a&b" would be misread.
        if (!text.empty()) xmlAddChild(a, xmlNewText(X(text)));
    }
    for (const DataNodeRef& child : node.Children()) WriteNode(element, *child, depth + 1);
}

Text Utf(const xmlChar* s) { return s ? FromUtf8(reinterpret_cast<const char*>(s)) : Text(); }

void ReadNode(xmlNodePtr element, DataNode& node, int depth) {
    if (depth > DataNodeSerializer::kMaxDepth) throw FormatError("XML document nests deeper than 256 levels");
    for (xmlNodePtr c = element->children; c; c = c->next) {
        // Passes over comments and the white space that formatted output puts between elements.
        if (c->type != XML_ELEMENT_NODE) continue;
        xmlNodePtr only = c->children;
        // A sole text or CDATA child makes the element a value. Indentation before a nested
        // element does not, since that text has a sibling. Any other element, an empty one
        // included, becomes a child node.
        if (only && !only->next && (only->type == XML_TEXT_NODE || only->type == XML_CDATA_SECTION_NODE)) {
            DataNode::SetValue(node, Utf(c->name), Utf(only->content));
        } else {
            ReadNode(c, *node.AddChild(Utf(c->name)), depth + 1);
        }
    }
}

} // namespace

XmlDataNodeSerializer::XmlDataNodeSerializer() : document_(std::make_unique<Document>()) {
    xmlSetGenericErrorFunc(nullptr, &SilentErrors);
}
// Defined here because deleting through the unique_ptr needs the full Document type.
XmlDataNodeSerializer::~XmlDataNodeSerializer() = default;

void XmlDataNodeSerializer::WriteTree() {
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    // document_ takes ownership at once, so a throw from WriteNode over a bad name or character
    // does not leak the new tree.
    document_->Reset(doc);
    DataNode& root = Root();
    // WriteNode writes nothing for such a root, and holder->children further down would be null.
    if (root.Attributes().Count() == 0 && root.Children().empty()) {
        // A document needs a root element: an empty root stays as one.
        xmlDocSetRootElement(doc, xmlNewNode(nullptr, X(ElementName(root.Name()))));
        return;
    }
    // Built under a placeholder, then the root's element takes its place.
    xmlNodePtr holder = xmlNewNode(nullptr, X("holder"));
    xmlDocSetRootElement(doc, holder);
    WriteNode(holder, root, 0);
    xmlNodePtr element = holder->children;
    xmlUnlinkNode(element);
    // Setting a new root detaches the old one without freeing it, so holder has to be freed by
    // hand.
    xmlDocSetRootElement(doc, element);
    xmlFreeNode(holder);
}

void XmlDataNodeSerializer::ReadTree() {
    if (!document_->doc) return;
    xmlNodePtr rootElement = xmlDocGetRootElement(document_->doc);
    if (rootElement) ReadNode(rootElement, Root(), 0);
}

Text XmlDataNodeSerializer::ToText() const {
    if (!document_->doc) return Text();
    xmlChar* out = nullptr;
    int size = 0;
    xmlDocDumpFormatMemoryEnc(document_->doc, &out, &size, "utf-8", 1);
    Text text = FromUtf8(std::string_view(reinterpret_cast<const char*>(out), static_cast<size_t>(size)));
    xmlFree(out);
    return text;
}

void XmlDataNodeSerializer::SaveDocument(const std::string& path) {
    if (!document_->doc) throw InvalidOperationError("no XML document to save");
    if (xmlSaveFormatFileEnc(path.c_str(), document_->doc, "utf-8", 1) < 0) throw IOError("Could not write the file: " + path);
}

void XmlDataNodeSerializer::LoadDocument(const std::string& path) {
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, kParseOptions);
    if (!doc) throw FormatError("not a readable XML document: " + path);
    // Replaced only after the new file has parsed, so a failed load keeps the former document.
    document_->Reset(doc);
}

void XmlDataNodeSerializer::FromSource(TextView source, IDataNodeSerializable& object, TextView rootName) {
    std::string bytes = ToUtf8(source);
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw FormatError("XML document too large");
    // The bytes were just made by ToUtf8, so the encoding is passed explicitly and overrides
    // whatever the document declares.
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "utf-8", kParseOptions);
    if (!doc) throw FormatError("not a readable XML document");
    document_->Reset(doc);
    Deserialize(object, rootName);
}

} // namespace zz::game
