#pragma once

// JSONWriteTransfer: builds a JSON document from engine data, one member per
// field write, in the order the fields are written; rendered compactly with
// OutputToString. Meta flags of an enclosing field apply to everything
// written inside it (0x100: a UInt8 is a boolean, 0x1000000: a 64-bit
// integer is 16 hexadecimal digits, 0x80000: skipped under backend flag 2).
//
// A writer belongs to the thread that made it.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/JSONSerialize/JSONSerializeTypes.h"
#include "Runtime/Memory/DynamicArray.h"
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

class JSONWriteTransfer
{
public:
    explicit JSONWriteTransfer(uint32_t backendFlags = 0);
    ~JSONWriteTransfer();
    JSONWriteTransfer(const JSONWriteTransfer&) = delete;
    JSONWriteTransfer& operator=(const JSONWriteTransfer&) = delete;

    uint32_t GetFlags() const { return m_Flags; }
    bool IsReading() const { return false; }

    void Transfer(const bool& v, const char* name, uint32_t meta = 0);
    void Transfer(const uint8_t& v, const char* name, uint32_t meta = 0);
    void Transfer(const int8_t& v, const char* name, uint32_t meta = 0);
    void Transfer(const uint16_t& v, const char* name, uint32_t meta = 0);
    void Transfer(const int16_t& v, const char* name, uint32_t meta = 0);
    void Transfer(const int32_t& v, const char* name, uint32_t meta = 0);
    void Transfer(const uint32_t& v, const char* name, uint32_t meta = 0);
    void Transfer(const int64_t& v, const char* name, uint32_t meta = 0);
    void Transfer(const uint64_t& v, const char* name, uint32_t meta = 0);
    void Transfer(const float& v, const char* name, uint32_t meta = 0);
    void Transfer(const double& v, const char* name, uint32_t meta = 0);
    void Transfer(const CoreString& v, const char* name, uint32_t meta = 0);
    void Transfer(const std::string& v, const char* name, uint32_t meta = 0);
    void Transfer(const char* text, const char* name, uint32_t meta = 0);
    void Transfer(const Vector2f& v, const char* name, uint32_t meta = 0);
    void Transfer(const Vector3f& v, const char* name, uint32_t meta = 0);
    void Transfer(const Vector4f& v, const char* name, uint32_t meta = 0);
    void Transfer(const Quaternionf& v, const char* name, uint32_t meta = 0);
    void Transfer(const Rectf& v, const char* name, uint32_t meta = 0);
    void Transfer(const ColorRGBAf& v, const char* name, uint32_t meta = 0);
    void Transfer(const ColorRGBA32& v, const char* name, uint32_t meta = 0);
    void Transfer(const Matrix4x4f& v, const char* name, uint32_t meta = 0);
    void Transfer(const AABB& v, const char* name, uint32_t meta = 0);
    void Transfer(const BitField& v, const char* name, uint32_t meta = 0);
    void Transfer(const RectOffset& v, const char* name, uint32_t meta = 0);
    void Transfer(const Keyframe& v, const char* name, uint32_t meta = 0);
    void Transfer(const AnimationCurve& v, const char* name, uint32_t meta = 0);
    void Transfer(const Gradient& v, const char* name, uint32_t meta = 0);
    void Transfer(const GUIStyleState& v, const char* name, uint32_t meta = 0);
    void Transfer(const GUIStyle& v, const char* name, uint32_t meta = 0);
    // "m_FileID" and "m_PathID": the instance id and 0, or (backend flag
    // bit 0) the object's file id and path id.
    void Transfer(const JSONObjectReference& v, const char* name, uint32_t meta = 0);

    template <class T> void Transfer(const dynamic_array<T>& v, const char* name, uint32_t meta = 0)
    {
        TransferArray(v, name, meta);
    }
    template <class T> void Transfer(const std::vector<T>& v, const char* name, uint32_t meta = 0)
    {
        TransferArray(v, name, meta);
    }
    // Each element written under the name "data"; an empty one renders [].
    template <class T> void TransferArray(const dynamic_array<T>& v, const char* name, uint32_t meta = 0)
    {
        TransferArray(v.data(), v.size(), name, meta);
    }
    template <class T> void TransferArray(const std::vector<T>& v, const char* name, uint32_t meta = 0)
    {
        TransferArray(v.data(), v.size(), name, meta);
    }
    template <class T> void TransferArray(const T* elements, size_t count, const char* name, uint32_t meta = 0)
    {
        if (!BeginArrayField(name, meta))
            return;
        for (size_t i = 0; i < count; ++i)
            Transfer(elements[i], "data");
        EndField();
    }

    // Generic structured values that write their own members.
    template <class T> void Transfer(const T& v, const char* name, uint32_t meta = 0)
    {
        if (BeginField(name, meta))
        {
            const_cast<T&>(v).Transfer(*this);
            EndField();
        }
    }

    // The field protocol for callers that write their own members: false
    // when the field is skipped; otherwise a fresh object (BeginArrayField:
    // array) is current until EndField attaches it under the name.
    bool BeginField(const char* name, uint32_t meta);
    bool BeginArrayField(const char* name, uint32_t meta);
    void EndField();

    // The current value becomes a string holding a copy of the text.
    void SetCurrentString(const char* text);
    void SetCurrentString(const char* text, size_t length);
    // Attaches "serializedVersion" with the version as decimal text.
    void WriteSerializedVersion(int version);
    // The document's root, compact.
    void OutputToString(CoreString& out) const;
    // The value field writes attach to (the root between top-level writes);
    // values are the document model's, passed opaquely.
    void* CurrentValue();
    // Moves the value into the parent: a member (object; the name copied, no
    // check for one of the same name), an element (array; the name
    // ignored), else "Unexpected node type." and the value is dropped.
    void AttachValue(void* parent, const char* name, void* value);

private:
    template <class T> void WriteScalar(const T& v, const char* name, uint32_t meta);
    template <class T> void WriteBody(const T& v);
    void WriteInstanceIDObject(int32_t id, const char* name);

    uint32_t m_Flags;
    dynamic_array<uint32_t> m_Meta{kMemTempAlloc};
    void* m_Document = nullptr;
    struct Frame;
    Frame* m_Frames = nullptr; // a stack of fresh values and their names
    uint32_t m_FrameCount = 0;
    uint32_t m_FrameCapacity = 0;
};
