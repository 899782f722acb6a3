/*
 * Keeps a fixed block of type and field names and finds the block's own pointer for a given text.
 * The CommonString constants point into the block by offset, and the pool is a hash table over the
 * same characters, so a constant and a Find for an outside copy of that name give the same
 * address. Build and Destroy run through the registered start-up record; without a table, Find
 * scans the block, so callers need not wait for Build.
 */
#include "Runtime/Strings/CommonStrings.h"

#include <cstring>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
// The 100 names and the trailing empty string; the literal's own terminator
// is the empty string at offset 1,051.
const char kBuffer[kCommonStringBufferSize] =
    "AABB\0"
    "AnimationClip\0"
    "AnimationCurve\0"
    "AnimationState\0"
    "Array\0"
    "Base\0"
    "BitField\0"
    "bitset\0"
    "bool\0"
    "char\0"
    "ColorRGBA\0"
    "Component\0"
    "data\0"
    "deque\0"
    "double\0"
    "dynamic_array\0"
    "FastPropertyName\0"
    "first\0"
    "float\0"
    "Font\0"
    "GameObject\0"
    "Generic Mono\0"
    "GradientNEW\0"
    "GUID\0"
    "GUIStyle\0"
    "int\0"
    "list\0"
    "long long\0"
    "map\0"
    "Matrix4x4f\0"
    "MdFour\0"
    "MonoBehaviour\0"
    "MonoScript\0"
    "m_ByteSize\0"
    "m_Curve\0"
    "m_EditorClassIdentifier\0"
    "m_EditorHideFlags\0"
    "m_Enabled\0"
    "m_ExtensionPtr\0"
    "m_GameObject\0"
    "m_Index\0"
    "m_IsArray\0"
    "m_IsStatic\0"
    "m_MetaFlag\0"
    "m_Name\0"
    "m_ObjectHideFlags\0"
    "m_PrefabInternal\0"
    "m_PrefabParentObject\0"
    "m_Script\0"
    "m_StaticEditorFlags\0"
    "m_Type\0"
    "m_Version\0"
    "Object\0"
    "pair\0"
    "PPtr<Component>\0"
    "PPtr<GameObject>\0"
    "PPtr<Material>\0"
    "PPtr<MonoBehaviour>\0"
    "PPtr<MonoScript>\0"
    "PPtr<Object>\0"
    "PPtr<Prefab>\0"
    "PPtr<Sprite>\0"
    "PPtr<TextAsset>\0"
    "PPtr<Texture>\0"
    "PPtr<Texture2D>\0"
    "PPtr<Transform>\0"
    "Prefab\0"
    "Quaternionf\0"
    "Rectf\0"
    "RectInt\0"
    "RectOffset\0"
    "second\0"
    "set\0"
    "short\0"
    "size\0"
    "SInt16\0"
    "SInt32\0"
    "SInt64\0"
    "SInt8\0"
    "staticvector\0"
    "string\0"
    "TextAsset\0"
    "TextMesh\0"
    "Texture\0"
    "Texture2D\0"
    "Transform\0"
    "TypelessData\0"
    "UInt16\0"
    "UInt32\0"
    "UInt64\0"
    "UInt8\0"
    "unsigned int\0"
    "unsigned long long\0"
    "unsigned short\0"
    "vector\0"
    "Vector2f\0"
    "Vector3f\0"
    "Vector4f\0"
    "m_ScriptingClassIdentifier\0"
    "Gradient\0";
static_assert(sizeof(kBuffer) == kCommonStringBufferSize, "common-string buffer size");

// Refers to a name inside kBuffer and owns nothing; the full hash is kept so that Find can reject
// a mismatch without comparing characters.
struct PoolEntry
{
    uint32_t hash;
    const char* text;
};

constexpr uint32_t kBucketCount = 20;
// Null before Build and after Destroy, which is how Find knows to scan instead.
dynamic_array<PoolEntry>* g_Buckets = nullptr;

void BuildPool(void*)
{
    CommonStringPool::Build();
}
void DestroyPool(void*)
{
    CommonStringPool::Destroy();
}
RegisterInitializeCleanup s_PoolRecord(&BuildPool, &DestroyPool, 0);
} // namespace

const char* GetCommonStringBuffer()
{
    return kBuffer;
}

namespace CommonString
{
// Each offset is the sum of the sizes before it, terminators included: "Array" follows names of 5,
// 14, 15 and 15 bytes, so it starts at 49. Changing the order or length of names in the block
// would leave these pointing at the wrong text. The values are constant expressions, so they are
// ready before any dynamic initialiser runs.
const char* const AABB = kBuffer + 0; // "AABB"
const char* const Array = kBuffer + 49; // "Array"
const char* const Base = kBuffer + 55; // "Base"
const char* const bitset = kBuffer + 69; // "bitset"
const char* const _bool = kBuffer + 76; // "bool"
const char* const _char = kBuffer + 81; // "char"
const char* const Component = kBuffer + 96; // "Component"
const char* const data = kBuffer + 106; // "data"
const char* const _double = kBuffer + 117; // "double"
const char* const first = kBuffer + 155; // "first"
const char* const _float = kBuffer + 161; // "float"
const char* const GameObject = kBuffer + 172; // "GameObject"
const char* const GUID = kBuffer + 208; // "GUID"
const char* const _int = kBuffer + 222; // "int"
const char* const map = kBuffer + 241; // "map"
const char* const m_Name = kBuffer + 427; // "m_Name"
const char* const m_GameObject = kBuffer + 374; // "m_GameObject"
const char* const m_Enabled = kBuffer + 349; // "m_Enabled"
const char* const m_Script = kBuffer + 490; // "m_Script"
const char* const Object = kBuffer + 536; // "Object"
const char* const pair = kBuffer + 543; // "pair"
const char* const PPtr_Component = kBuffer + 548; // "PPtr<Component>"
const char* const PPtr_GameObject = kBuffer + 564; // "PPtr<GameObject>"
const char* const PPtr_Object = kBuffer + 633; // "PPtr<Object>"
const char* const second = kBuffer + 778; // "second"
const char* const SInt16 = kBuffer + 800; // "SInt16"
const char* const SInt32 = kBuffer + 807; // "SInt32"
const char* const SInt64 = kBuffer + 814; // "SInt64"
const char* const SInt8 = kBuffer + 821; // "SInt8"
const char* const size = kBuffer + 795; // "size"
const char* const string = kBuffer + 840; // "string"
const char* const Transform = kBuffer + 884; // "Transform"
const char* const TypelessData = kBuffer + 894; // "TypelessData"
const char* const UInt16 = kBuffer + 907; // "UInt16"
const char* const UInt32 = kBuffer + 914; // "UInt32"
const char* const UInt64 = kBuffer + 921; // "UInt64"
const char* const UInt8 = kBuffer + 928; // "UInt8"
const char* const unsigned_int = kBuffer + 934; // "unsigned int"
const char* const vector = kBuffer + 981; // "vector"
const char* const Vector3f = kBuffer + 997; // "Vector3f"
const char* const Gradient = kBuffer + 1042; // "Gradient"
} // namespace CommonString

uint32_t CommonStringPool::Hash(const char* text)
{
    // The ELF hash.
    uint32_t h = 0;
    // For "int", h goes 0x69, 0x6FE, 0x7054, which is 28756 and falls in bucket 28756 % 20 = 16.
    // Reading the bytes as unsigned keeps values above 127 from being added as negatives.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p)
    {
        h = (h << 4) + *p;
        // The top four bits are folded into bits 4 to 7 and then cleared. The result therefore
        // stays below 2^28, and the next shift by four loses nothing.
        uint32_t g = h & 0xF0000000u;
        if (g != 0)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

void CommonStringPool::Build()
{
    if (g_Buckets != nullptr)
        return;
    dynamic_array<PoolEntry>* buckets = static_cast<dynamic_array<PoolEntry>*>(
        AllocateAligned(sizeof(dynamic_array<PoolEntry>) * kBucketCount, 16, kMemString, kAllocateOptionNone, "",
                        __LINE__));
    // The block is raw memory, so each array is constructed in place with its label; Destroy has
    // to run the destructors by hand for the same reason.
    for (uint32_t i = 0; i < kBucketCount; ++i)
        new (buckets + i) dynamic_array<PoolEntry>(kMemString);
    const char* p = kBuffer;
    for (size_t i = 0; i < kCommonStringCount; ++i)
    {
        uint32_t h = Hash(p);
        buckets[h % kBucketCount].push_back(PoolEntry{h, p});
        // Steps over the name and its terminator: from "AABB" at 0 to offset 5.
        p += std::strlen(p) + 1;
    }
    // Shrink each bucket to fit.
    for (uint32_t i = 0; i < kBucketCount; ++i)
    {
        dynamic_array<PoolEntry> fitted(kMemString);
        fitted.assign(buckets[i].begin(), buckets[i].end());
        // The swap hands the old storage to `fitted`, whose destructor frees it at the end of the
        // pass.
        buckets[i].swap(fitted);
    }
    g_Buckets = buckets;
}

void CommonStringPool::Destroy()
{
    if (g_Buckets == nullptr)
        return;
    for (uint32_t i = 0; i < kBucketCount; ++i)
        g_Buckets[i].~dynamic_array<PoolEntry>();
    FreeWithLabel(g_Buckets, kMemString);
    // Clearing the pointer returns Find to scanning and lets Build make a new table.
    g_Buckets = nullptr;
}

const char* CommonStringPool::Find(const char* text)
{
    // This is a range test, so a pointer into the middle of a name also comes back unchanged.
    if (IsCommonStringPointer(text))
        return text;
    uint32_t h = Hash(text);
    if (g_Buckets != nullptr)
    {
        const dynamic_array<PoolEntry>& bucket = g_Buckets[h % kBucketCount];
        // Different hashes can share a bucket, and different texts can share a hash, so both are
        // compared.
        for (const PoolEntry& e : bucket)
            if (e.hash == h && std::strcmp(e.text, text) == 0)
                return e.text;
        // The table holds the same 100 names the scan below would visit, so a miss here is final.
        return nullptr;
    }
    const char* p = kBuffer;
    for (size_t i = 0; i < kCommonStringCount; ++i)
    {
        if (std::strcmp(p, text) == 0)
            return p;
        p += std::strlen(p) + 1;
    }
    return nullptr;
}
