#pragma once

// JSONReadTransfer: fills engine data from JSON text. Each field operation
// looks its name up as a member of the current JSON object and converts
// whatever it finds; an absent member leaves the field as it was. Meta flags
// accumulate downward (0x100: a UInt8 is a boolean, 0x1000000: a 64-bit
// integer is 16 hexadecimal digits, 0x80000: skipped under backend flag 2).
//
// One reader per text, used by one thread for one read.

#include <cstdint>
#include <vector>

#include "Runtime/JSONSerialize/JSONSerializeTypes.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Strings/CoreString.h"

struct Vector2f;
struct Vector3f;
struct Vector4f;
struct Quaternionf;
struct ColorRGBAf;
struct ColorRGBA32;
class Matrix4x4f;
struct AABB;
class Gradient;
template <class T> struct KeyframeTpl;
template <class T> class AnimationCurveTpl;
typedef KeyframeTpl<float> Keyframe;
typedef AnimationCurveTpl<float> AnimationCurve;

// Parse result codes 0..17 and their texts ("Unknown error." outside).
const char* GetJSONParseErrorText(int code);

enum : uint32_t
{
    kJSONBackendFileReferences = 1, // references as file id and path id
    kJSONBackendSkipFlagged = 2,    // skip fields with kJSONSkippedMeta
    kJSONFromJsonBackendFlag = 0x4000,
    kJSONBoolMeta = 0x100,
    kJSONHex64Meta = 0x1000000,
    kJSONSkippedMeta = 0x80000,
};

class JSONReadTransfer
{
public:
    // text: NUL-terminated UTF-8. In situ, the buffer is parsed in place
    // (modified, and it must outlive the reader).
    JSONReadTransfer(char* text, uint32_t backendFlags, MemLabelIdentifier arrayLabel, bool inSitu);
    JSONReadTransfer(const char* text, uint32_t backendFlags, MemLabelIdentifier arrayLabel);
    ~JSONReadTransfer();
    JSONReadTransfer(const JSONReadTransfer&) = delete;
    JSONReadTransfer& operator=(const JSONReadTransfer&) = delete;

    int GetParseResult() const { return m_ParseResult; }
    bool RootIsObject() const;
    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return true; }

    // The child of the current node with that name, or null (a presence test).
    const void* HasMember(const char* name);
    void SetVersion(int version) { m_Version = version; }
    int GetDataVersion();
    bool DidReadLastField() const { return m_DidRead != 0; }

    void Transfer(bool& v, const char* name, uint32_t meta = 0);
    void Transfer(uint8_t& v, const char* name, uint32_t meta = 0);
    void Transfer(int8_t& v, const char* name, uint32_t meta = 0);
    void Transfer(uint16_t& v, const char* name, uint32_t meta = 0);
    void Transfer(int16_t& v, const char* name, uint32_t meta = 0);
    void Transfer(int32_t& v, const char* name, uint32_t meta = 0);
    void Transfer(uint32_t& v, const char* name, uint32_t meta = 0);
    void Transfer(int64_t& v, const char* name, uint32_t meta = 0);
    void Transfer(uint64_t& v, const char* name, uint32_t meta = 0);
    void Transfer(float& v, const char* name, uint32_t meta = 0);
    void Transfer(double& v, const char* name, uint32_t meta = 0);
    void Transfer(CoreString& v, const char* name, uint32_t meta = 0);
    void Transfer(Vector2f& v, const char* name, uint32_t meta = 0);
    void Transfer(Vector3f& v, const char* name, uint32_t meta = 0);
    void Transfer(Vector4f& v, const char* name, uint32_t meta = 0);
    void Transfer(Quaternionf& v, const char* name, uint32_t meta = 0);
    void Transfer(Rectf& v, const char* name, uint32_t meta = 0);
    void Transfer(ColorRGBAf& v, const char* name, uint32_t meta = 0);
    void Transfer(ColorRGBA32& v, const char* name, uint32_t meta = 0);
    void Transfer(Matrix4x4f& v, const char* name, uint32_t meta = 0);
    void Transfer(AABB& v, const char* name, uint32_t meta = 0);
    void Transfer(BitField& v, const char* name, uint32_t meta = 0);
    void Transfer(RectOffset& v, const char* name, uint32_t meta = 0);
    void Transfer(Keyframe& v, const char* name, uint32_t meta = 0);
    void Transfer(AnimationCurve& v, const char* name, uint32_t meta = 0);
    void Transfer(Gradient& v, const char* name, uint32_t meta = 0);
    void Transfer(GUIStyleState& v, const char* name, uint32_t meta = 0);
    void Transfer(GUIStyle& v, const char* name, uint32_t meta = 0);
    // "m_FileID" (and "m_PathID") as an instance id, by backend flag bit 0.
    void Transfer(JSONObjectReference& v, const char* name, uint32_t meta = 0);

    template <class T> void Transfer(dynamic_array<T>& v, const char* name, uint32_t meta = 0)
    {
        TransferArray(v, name, meta);
    }
    template <class T> void Transfer(std::vector<T>& v, const char* name, uint32_t meta = 0)
    {
        TransferArray(v, name, meta);
    }

    // Arrays: null empties, a non-array logs "Unexpected node type." and
    // keeps the contents, an array of n resizes to n and reads each element.
    template <class T> void TransferArray(dynamic_array<T>& v, const char* name, uint32_t meta = 0);
    template <class T> void TransferArray(std::vector<T>& v, const char* name, uint32_t meta = 0);

    // The field protocol for callers that read their own members (engine
    // classes, script objects): true when the member was found and is now
    // the current node; EndField restores. A found field sets the did-read flag.
    bool BeginField(const char* name, const char* typeName, uint32_t meta);
    void EndField();
    // Inside a found field: -1 when the node is null, -2 when it is neither
    // null nor an array, else its element count.
    int32_t CurrentArraySize() const;
    // Makes element i of the current array node current, with its type name.
    void BeginArrayElement(int32_t index, const char* typeName);
    void EndArrayElement();

    // Generic structured values that read their own members.
    template <class T> void Transfer(T& v, const char* name, uint32_t meta = 0)
    {
        if (BeginField(name, T::GetTypeString(), meta))
        {
            v.Transfer(*this);
            EndField();
        }
    }

private:
    struct MetaEntry
    {
        int32_t dataVersion;
        uint32_t metaFlags;
    };
    struct Frame
    {
        const void* node;
        const char* typeName;
    };
    template <class T> void ReadScalar(T& v, const char* name, const char* typeName, uint32_t meta);
    template <class T> void ReadBody(T& v);
    void ReadInstanceIDObject(int32_t& id, const char* name);
    template <class A> bool BeginArray(A& v, const char* name, uint32_t meta, int32_t& count);
    void EndArray();
    const void* GetChild(const void* node, const char* name);
    const void* GetChildOrRenamed(const void* node, const char* name);
    uint32_t TopMeta() const { return m_Meta.back().metaFlags; }

    uint32_t m_Flags;
    MemLabelIdentifier m_ArrayLabel;
    int m_Version = 1;
    const char* m_TypeName = nullptr;
    uint8_t m_DidRead = 0;
    const void* m_Current = nullptr;
    dynamic_array<MetaEntry> m_Meta{kMemTempAlloc};
    void* m_Document = nullptr;
    int m_ParseResult = 0;
    uint32_t m_ElementCounter = 0;
    dynamic_array<Frame> m_Frames{kMemTempAlloc};
};

// A reader over the text (parsed in place, backend flags | 0x4000, label
// Default), or null with the error text set: "JSON parse error: %s" or
// "JSON must represent an object type.". Destroy with DestroyJSONReader.
JSONReadTransfer* CreateJSONReaderForObject(char* text, CoreString& error, uint32_t backendFlags);
void DestroyJSONReader(JSONReadTransfer* reader);

// Explicit instantiations live in JSONRead.cpp.
#define ZZ_JSON_READ_ARRAY(T) extern template void JSONReadTransfer::TransferArray(dynamic_array<T>&, const char*, uint32_t);
ZZ_JSON_READ_ARRAY(uint8_t)
ZZ_JSON_READ_ARRAY(int8_t)
ZZ_JSON_READ_ARRAY(uint16_t)
ZZ_JSON_READ_ARRAY(int16_t)
ZZ_JSON_READ_ARRAY(int32_t)
ZZ_JSON_READ_ARRAY(uint32_t)
ZZ_JSON_READ_ARRAY(int64_t)
ZZ_JSON_READ_ARRAY(uint64_t)
ZZ_JSON_READ_ARRAY(float)
ZZ_JSON_READ_ARRAY(double)
ZZ_JSON_READ_ARRAY(Vector2f)
ZZ_JSON_READ_ARRAY(Vector3f)
ZZ_JSON_READ_ARRAY(Vector4f)
ZZ_JSON_READ_ARRAY(Quaternionf)
ZZ_JSON_READ_ARRAY(Rectf)
ZZ_JSON_READ_ARRAY(ColorRGBAf)
ZZ_JSON_READ_ARRAY(ColorRGBA32)
ZZ_JSON_READ_ARRAY(Matrix4x4f)
ZZ_JSON_READ_ARRAY(AABB)
ZZ_JSON_READ_ARRAY(BitField)
ZZ_JSON_READ_ARRAY(Keyframe)
ZZ_JSON_READ_ARRAY(JSONObjectReference)
#undef ZZ_JSON_READ_ARRAY
#define ZZ_JSON_READ_VECTOR(T) extern template void JSONReadTransfer::TransferArray(std::vector<T>&, const char*, uint32_t);
ZZ_JSON_READ_VECTOR(CoreString)
ZZ_JSON_READ_VECTOR(AnimationCurve)
ZZ_JSON_READ_VECTOR(Gradient)
ZZ_JSON_READ_VECTOR(RectOffset)
ZZ_JSON_READ_VECTOR(GUIStyle)
#undef ZZ_JSON_READ_VECTOR
