#pragma once
// Moves an IDataNodeSerializable object to text and back through a data-node
// tree: the object writes itself into the root and a backend writes the
// tree, or the backend fills the root from text and the object reads
// itself. Take a fresh serializer per use: the root and the JSON text buffer
// are never cleared.
//
// JSON: one object holding the root as its one property; a node is a
// property whose value holds its attributes, then its children; a node
// without attributes and children is left out. Read back, every attribute
// is a String. XML: a declaration, then the root element; a node is an
// element holding one element per attribute (its text) and one per child.
// Both refuse nesting deeper than 256 levels (reading: the parse error;
// writing: the unsupported-value error), and the XML reader loads no DTD,
// no external entity and nothing from the network.
#include <memory>
#include <string>

#include "game/data/DataNode.h"

namespace zz::game {

class DataNodeSerializer {
public:
    static constexpr int32_t kMaxDepth = 256;
    static const char16_t* const kDefaultRootName;

    virtual ~DataNodeSerializer() = default;
    void Serialize(const IDataNodeSerializable& object, TextView rootName);
    void Deserialize(IDataNodeSerializable& object, TextView rootName);
    DataNode& Root();

    virtual void WriteTree() = 0;
    virtual void ReadTree() = 0;

private:
    std::unique_ptr<DataNode> root_;
};

class JsonDataNodeSerializer final : public DataNodeSerializer {
public:
    JsonDataNodeSerializer() = default;
    ~JsonDataNodeSerializer() override;

    void WriteTree() override;
    void ReadTree() override;

    void SaveToFile(const std::string& path, const IDataNodeSerializable& object, TextView rootName, bool prettyPrint);
    // The whole text buffer: every text written by this serializer so far.
    Text ToText(const IDataNodeSerializable& object, TextView rootName, bool prettyPrint);
    void FromText(TextView text, IDataNodeSerializable& object, TextView rootName);
    void LoadFromFile(const std::string& path, IDataNodeSerializable& object, TextView rootName);

    // The writer's rule for one value (public for records that write values).
    bool prettyPrint = true;

private:
    Text buffer_;
    Text pendingText_;
};

class XmlDataNodeSerializer final : public DataNodeSerializer {
public:
    XmlDataNodeSerializer();
    ~XmlDataNodeSerializer() override;

    void WriteTree() override;
    void ReadTree() override;

    // Saves the current document to the file at `path`.
    void SaveDocument(const std::string& path);
    // Replaces the document by the one in the file at `path`.
    void LoadDocument(const std::string& path);
    // Replaces the document by one parsed from `source` (the document
    // text), then deserializes.
    void FromSource(TextView source, IDataNodeSerializable& object, TextView rootName);
    // The current document's text.
    Text ToText() const;

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

} // namespace zz::game
