#pragma once

// The object model with the core classes registered, plus stand-ins for the
// asset classes the managers name, and a fake persistent manager that makes
// objects of given classes when their ids are loaded.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Object.h"
#include "tests/Runtime/Objects/Managers/RecordingTransfer.h"
#include "tests/support/objects/TestObjectWorld.h"

class MonoScript : public NamedObject
{
    DECLARE_OBJECT_CLASS(MonoScript)
public:
    using NamedObject::NamedObject;
};
class Material : public NamedObject
{
    DECLARE_OBJECT_CLASS(Material)
public:
    using NamedObject::NamedObject;
};
class Font : public NamedObject
{
    DECLARE_OBJECT_CLASS(Font)
public:
    using NamedObject::NamedObject;
};
class Texture : public NamedObject
{
    DECLARE_OBJECT_CLASS(Texture)
public:
    using NamedObject::NamedObject;
};
class Texture2D : public Texture
{
    DECLARE_OBJECT_CLASS(Texture2D)
public:
    using Texture::Texture;
};

class FakePersistentManager : public IPersistentObjectProvider
{
public:
    // Ids that can be loaded, with the class their object gets.
    std::map<int32_t, const TypeRecord*> stored;
    std::vector<int32_t> loads;

    Object* LoadObject(int32_t id) override;
    Object* FindLoadedUnregisteredObject(int32_t) override { return nullptr; }
    Object* ProduceObjectWhileLoading(int32_t id) override { return LoadObject(id); }
    void MakeObjectUnpersistent(int32_t, int) override {}
    bool IsInstanceIDAvailable(int32_t id) override { return stored.count(id) != 0; }
    bool InstanceIDToFileAndLocalID(int32_t, FileAndLocalID&) override { return false; }
    int32_t FileAndLocalIDToInstanceID(const FileAndLocalID&) override { return 0; }
};

class SettingsTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    template <class T>
    T* Make()
    {
        return NewTestObject<T>();
    }
    // Reads an object from stored fields through the recording reader.
    template <class T>
    static void ReadFields(T& object, const char* typeName, std::vector<FieldNode> fields, int version = 1,
                           const RenameTable* renames = nullptr)
    {
        FieldNode root = FieldNode::Struct("Base", typeName, std::move(fields));
        root.version = version;
        RecordingTransfer read(RecordingTransfer::kRead);
        read.SetRenames(renames);
        read.SetStored(root);
        read.TransferRoot(object, typeName);
    }
    template <class T>
    static FieldNode WriteFields(T& object, const char* typeName, uint32_t flags = 0)
    {
        RecordingTransfer write(RecordingTransfer::kWrite, flags);
        write.TransferRoot(object, typeName);
        return write.Root();
    }

    FakePersistentManager persistent;
};
