#pragma once

// State every transfer backend shares, the backend and field flag bits, and
// the hook through which references in serialized files become instance ids.

#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"

enum TransferInstructionFlags : uint32_t
{
    kNoTransferInstructionFlags = 0,
    kReadWriteFromSerializedFile = 0x1,       // references are (file index, path id) pairs
    kIgnoreDebugPropertiesForIndex = 0x20,    // fields with kIgnoreInMetaFiles get index -1
    kSerializedFileFlag100 = 0x100,
    kSwapEndianess = 0x200,                   // the file's byte order differs
    kBuildTypeTreeForComparison = 0x2000,
    kPerformUnloadDependencyTracking = 0x4000, // a copy between two live objects
    kDontCreateReferencedObjects = 0x800000,   // produce referenced objects without reading them
    kBuiltinResourcesFile = 0x1000000,
};

enum TransferMetaFlags : uint32_t
{
    kNoTransferFlags = 0,
    kHideInEditorMask = 0x1,
    kStrongPPtrMask = 0x40,        // the reference keeps its target alive
    kIgnoreInMetaFiles = 0x1000,   // excluded from field numbering with kIgnoreDebugPropertiesForIndex
    kAlignBytesFlag = 0x4000,      // the stream is aligned to 4 after this field
    kAnyChildUsesAlignBytesFlag = 0x8000,
};

// The target platform id of the running player.
enum : int32_t
{
    kTargetPlatformPlayer = -2
};

class TransferBase
{
public:
    explicit TransferBase(uint32_t flags = 0, MemLabelIdentifier label = kMemDefault) : m_Flags(flags), m_Label(label) {}

    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* data) { m_UserData = data; }
    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }
    void SetMemoryLabel(MemLabelIdentifier label) { m_Label = label; }

    bool NeedsInstanceIDRemapping() const { return (m_Flags & kReadWriteFromSerializedFile) != 0; }
    bool ConvertEndianess() const { return (m_Flags & kSwapEndianess) != 0; }
    bool IsCopyBetweenLiveObjects() const { return (m_Flags & kPerformUnloadDependencyTracking) != 0; }

    // Field-flag stack of the reference visitor; the other backends ignore it.
    void PushFieldFlags(uint32_t) {}
    void PopFieldFlags() {}

protected:
    uint32_t m_Flags;
    void* m_UserData = nullptr;
    MemLabelIdentifier m_Label;
};

// How references read from or written to a serialized file (flag 0x1) turn
// into instance ids and back. The persistent manager installs it; without one
// every such reference is null.
class SerializedReferenceResolver
{
public:
    virtual ~SerializedReferenceResolver();
    virtual int32_t LocalToInstanceID(int32_t fileIndex, int64_t pathID) = 0;
    virtual void InstanceIDToLocal(int32_t instanceID, int32_t& fileIndex, int64_t& pathID) = 0;
};
void SetSerializedReferenceResolver(SerializedReferenceResolver* resolver);
SerializedReferenceResolver* GetSerializedReferenceResolver();
