// Opens arbitrary bytes as a serialized file; when it opens, every object
// whose class can be created is read into a fresh object (tag manager,
// preload data, named objects).
#include <cstdint>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scenes/PreloadData.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/SerializedFile.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = [] {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        TagManager::RegisterClass();
        PreloadData::RegisterClass();
        TypeRegistry::Initialize();
        return true;
    }();
    (void)once;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data, data + size);
    SerializedFile* file = CreateSerializedFile();
    // The first byte picks the options: byte order and built-in resources.
    uint32_t options = size > 0 && (data[0] & 1) ? uint32_t(kSerializedFileBuiltinResources) : 0u;
    if (file->OpenReader(NewWithLabel<MemoryCacheReader>(kMemFile, bytes), "fuzz", nullptr, options) == 0)
    {
        dynamic_array<int64_t> ids(kMemTempAlloc);
        file->ListLoadableObjects(ids);
        for (int64_t id : ids)
        {
            Object* object = Object::CreateByType(file->GetObjectType(id), 0, kMemBaseObject, kCreateObjectDefault);
            if (object == nullptr)
                continue;
            file->LoadObject(id, 0, false, nullptr, nullptr, *object);
            DestroySingleObject(object);
        }
    }
    file->Release();
    return 0;
}
