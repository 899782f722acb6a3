#pragma once

// SerializedFileWriter: builds serialized files byte for byte in the
// reader's format, from live objects (written through StreamWriteTransfer,
// with the type tree TypeTreeBuildTransfer makes) or from raw bytes.
//
//   SerializedFileWriter w;            // version 17, little-endian, trees
//   w.AddObject(1, *playerSettings);   // local id 1
//   w.AddExternal("library/zazav default resources");
//   w.WriteToFile(path);
//
// References inside written objects become (file index, path id): an added
// object's id is (0, its local id); other ids come from MapReference.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TypeTree.h"

class Object;

struct SerializedFileWriterOptions
{
    uint32_t version = 17;
    bool bigEndian = false;
    bool typeTrees = true;
    std::string engineVersion = "5.5.1p4";
    int32_t targetPlatform = 9;
};

class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriterOptions& options = SerializedFileWriterOptions());

    // The object's class and data; scriptIndex names a script reference.
    void AddObject(int64_t localID, Object& object, int16_t scriptIndex = -1);
    // Raw data in the file's byte order; a null tree stores an empty one.
    void AddRawObject(int64_t localID, int32_t classID, const dynamic_array<uint8_t>& data,
                      const TypeTree* tree = nullptr, int16_t scriptIndex = -1);
    // Returns the file index (1, 2, ...) of the new external reference.
    int32_t AddExternal(const std::string& path, const uint32_t guid[4] = nullptr, int32_t type = 0);
    int16_t AddScript(int32_t fileIndex, int64_t pathID);
    // How a reference to an object outside this file is written.
    void MapReference(int32_t instanceID, int32_t fileIndex, int64_t pathID);

    // Objects added by reference are written here, so they must live until then.
    void Write(dynamic_array<uint8_t>& out);
    bool WriteToFile(const std::string& path);

    size_t ObjectCount() const { return m_Objects.size(); }

private:
    struct TypeKey
    {
        int32_t classID;
        int16_t scriptIndex;
        bool operator<(const TypeKey& o) const
        {
            return classID != o.classID ? classID < o.classID : scriptIndex < o.scriptIndex;
        }
    };
    struct Pending
    {
        int64_t localID;
        size_t typeIndex;
        Object* object; // written at Write time, or null for raw data
        std::vector<uint8_t> data;
    };
    class Resolver;
    struct Type
    {
        int32_t classID;
        int16_t scriptIndex;
        TypeTree tree;
        bool hasTree;
    };
    size_t TypeFor(int32_t classID, int16_t scriptIndex, const TypeTree* tree);

    SerializedFileWriterOptions m_Options;
    std::vector<Pending> m_Objects;
    std::vector<Type*> m_Types;
    std::map<TypeKey, size_t> m_TypeIndex;
    std::vector<FileIdentifier> m_Externals;
    std::vector<SerializedScriptReference> m_Scripts;
    std::map<int32_t, SerializedScriptReference> m_References;

public:
    ~SerializedFileWriter();
    SerializedFileWriter(const SerializedFileWriter&) = delete;
    SerializedFileWriter& operator=(const SerializedFileWriter&) = delete;
};

// Reverses every scalar of one object's data by walking its type tree (the
// writer's big-endian output); false when the data does not fit the tree.
bool SwapObjectDataByTree(const TypeTree& tree, uint8_t* data, size_t size);
