// The JSON write transfer: the field-write protocol, the scalar and
// structured writers, attaching values and rendering.

#include "Runtime/JSONSerialize/JSONWrite.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/JSONSerialize/JSONDocument.h"
#include "Runtime/JSONSerialize/JSONRead.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/Object.h"

// A fresh value being filled, the name it is attached under and the frame it
// goes to (-1: the root).
struct JSONWriteTransfer::Frame
{
    // Filled while the frame is open and moved into its parent by EndField; until then the
    // document does not contain it.
    JSONValue value;
    // Only the pointer is kept, so the caller's text must stay valid until EndField, where
    // AttachValue copies it.
    const char* name;
    // An index and not a pointer, because BeginField moves the frames to a new block when the
    // stack grows.
    int32_t parent;
};

namespace
{
// The header knows the document only as void*, and the constructor stores a JSONDocumentHolder
// there, which is what makes this cast valid. Callers must pass m_Document and nothing else.
JSONDocument& Doc(void* d)
{
    return static_cast<JSONDocumentHolder*>(d)->document;
}
JSONValue& Val(void* v)
{
    return *static_cast<JSONValue*>(v);
}

// None of these three values contains a bit that this writer tests. They are still ORed into the
// meta of every field nested inside, so a bit added here reaches all members of the value.
constexpr uint32_t kVectorMeta = 0x200000;
constexpr uint32_t kBitsMeta = 0x400001;
constexpr uint32_t kMemberMeta = 1;

// Writes the eight bytes in memory order, the high digit of each byte first, so the text depends
// on the machine's byte order. On a little-endian machine the value 1 has b[0] = 1 and gives
// "0100000000000000", not "0000000000000001".
void Hex64(const void* value, char out[17])
{
    static const char kDigits[] = "0123456789abcdef";
    const uint8_t* b = static_cast<const uint8_t*>(value);
    for (int i = 0; i < 8; ++i)
    {
        out[2 * i] = kDigits[b[i] >> 4];
        out[2 * i + 1] = kDigits[b[i] & 15];
    }
    out[16] = 0;
}
} // namespace

// Sets up the state the field protocol relies on: one meta entry and a root that accepts members.
JSONWriteTransfer::JSONWriteTransfer(uint32_t backendFlags) : m_Flags(backendFlags)
{
    m_Meta.reserve(64);
    // The bottom entry stands for the root. BeginField and WriteBody read m_Meta.back() without a
    // check for empty, and since EndField pops only what BeginField pushed, this entry stays.
    m_Meta.push_back(0);
    void* memory = ZZ_MALLOC(kMemTempAlloc, sizeof(JSONDocumentHolder));
    JSONDocumentHolder* holder = new (memory) JSONDocumentHolder();
    JSONDocument* document = &holder->document;
    // A new document is a null value, and AttachValue would refuse members for it, so the root
    // becomes an object first. A transfer without any field therefore renders {}.
    document->SetObject();
    m_Document = holder;
}

JSONWriteTransfer::~JSONWriteTransfer()
{
    // Frames remain here only when a BeginField had no matching EndField. They are destroyed
    // before the holder because their values may refer to memory from the document's allocator.
    for (uint32_t i = 0; i < m_FrameCount; ++i)
        m_Frames[i].~Frame();
    if (m_Frames != nullptr)
        ZZ_FREE(kMemTempAlloc, m_Frames);
    JSONDocumentHolder* holder = static_cast<JSONDocumentHolder*>(m_Document);
    holder->~JSONDocumentHolder();
    ZZ_FREE(kMemTempAlloc, holder);
}

// The pointer is good only until the next BeginField or EndField: the first may move the frame
// array, the second destroys the top frame. Fetch it again instead of holding it across nested
// writes.
void* JSONWriteTransfer::CurrentValue()
{
    if (m_FrameCount == 0)
        return static_cast<JSONValue*>(&Doc(m_Document));
    return &m_Frames[m_FrameCount - 1].value;
}

// The parent's kind decides how the value goes in. AddMember and PushBack move it, so the caller's
// value is null afterwards, as it also is on the error path.
void JSONWriteTransfer::AttachValue(void* parent, const char* name, void* value)
{
    JSONValue& p = Val(parent);
    JSONPoolAllocator& allocator = Doc(m_Document).GetAllocator();
    if (p.IsObject())
    {
        // Building the key with the allocator copies the text into the document, so the name need
        // not outlive this call. A null name becomes an empty key.
        JSONValue key(name != nullptr ? name : "", allocator);
        p.AddMember(key, Val(value), allocator);
    }
    else if (p.IsArray())
        p.PushBack(Val(value), allocator);
    else
    {
        // Reached when the parent has already been made a scalar, for example by SetCurrentString,
        // and a nested field is then closed into it.
        WriteLogMessage("Unexpected node type.", 0, __FILE__, __LINE__, kLogError);
        Val(value).SetNull();
    }
}

// On false nothing has been pushed, neither meta nor frame, so the caller must not call EndField;
// doing so would close the enclosing field instead.
bool JSONWriteTransfer::BeginField(const char* name, uint32_t meta)
{
    if ((meta & kJSONSkippedMeta) && (m_Flags & kJSONBackendSkipFlagged))
        return false;
    // Inheritance works by accumulation: with 0x100 on top and a field meta of 1, the new entry is
    // 0x101. A nested field can add bits but cannot clear an inherited one.
    m_Meta.push_back(meta | m_Meta.back());
    if (m_FrameCount == m_FrameCapacity)
    {
        // Capacity goes 16, 32, 64 and so on, and is kept until the writer is destroyed, so
        // repeated shallow writes allocate once.
        uint32_t capacity = m_FrameCapacity == 0 ? 16 : m_FrameCapacity * 2;
        Frame* frames = static_cast<Frame*>(ZZ_MALLOC(kMemTempAlloc, sizeof(Frame) * capacity));
        for (uint32_t i = 0; i < m_FrameCount; ++i)
        {
            // JSON values have a move constructor and a destructor, so each frame is moved into
            // the new block and the old one destroyed, rather than copied as raw bytes.
            new (&frames[i]) Frame{JSONValue(std::move(m_Frames[i].value)), m_Frames[i].name, m_Frames[i].parent};
            m_Frames[i].~Frame();
        }
        if (m_Frames != nullptr)
            ZZ_FREE(kMemTempAlloc, m_Frames);
        m_Frames = frames;
        m_FrameCapacity = capacity;
    }
    // The parent is the frame just below: the first field gets -1 (the root), a field nested in it
    // gets 0. The value starts as an object, which scalar writers replace and structured writers
    // add members to.
    new (&m_Frames[m_FrameCount]) Frame{JSONValue(rapidjson::kObjectType), name, int32_t(m_FrameCount) - 1};
    ++m_FrameCount;
    return true;
}

bool JSONWriteTransfer::BeginArrayField(const char* name, uint32_t meta)
{
    if (!BeginField(name, meta))
        return false;
    // Must happen before any element is written, since it replaces the empty object made by
    // BeginField.
    m_Frames[m_FrameCount - 1].value.SetArray();
    return true;
}

// Closes the innermost open field. A value joins its parent only here, so it is complete by then,
// and siblings appear in the order in which they were closed.
void JSONWriteTransfer::EndField()
{
    Frame& f = m_Frames[m_FrameCount - 1];
    void* parent = f.parent < 0 ? static_cast<void*>(static_cast<JSONValue*>(&Doc(m_Document)))
                                : static_cast<void*>(&m_Frames[f.parent].value);
    // Attaching comes before the frame is destroyed because it moves the value out of it.
    // AttachValue opens no frame, so the reference f stays valid throughout.
    AttachValue(parent, f.name, &f.value);
    f.~Frame();
    --m_FrameCount;
    m_Meta.pop_back();
}

void JSONWriteTransfer::SetCurrentString(const char* text)
{
    // A null text counts as length 0 and ends up as an empty string, not as JSON null.
    SetCurrentString(text, text != nullptr ? std::strlen(text) : 0);
}

void JSONWriteTransfer::SetCurrentString(const char* text, size_t length)
{
    // The length is passed on explicitly, so null characters inside the text are kept. A null text
    // must come with length 0.
    Val(CurrentValue()).SetString(text != nullptr ? text : "", rapidjson::SizeType(length),
                                  Doc(m_Document).GetAllocator());
}

// Bypasses the frame stack and attaches straight to the current value, which must be an object for
// the name to appear. Call it before the other members if the version is to come first. The
// version is a string: 2 renders as "2" with quotes.
void JSONWriteTransfer::WriteSerializedVersion(int version)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", version);
    JSONValue value(text, Doc(m_Document).GetAllocator());
    AttachValue(CurrentValue(), "serializedVersion", &value);
}

// Renders what has been attached so far; fields still open are absent, so close them all first.
// The previous content of out is replaced.
void JSONWriteTransfer::OutputToString(CoreString& out) const
{
    JSONStringBuffer buffer;
    // Without the NaN and infinity flag the writer fails on such a number and rendering stops
    // there, leaving truncated text. With it they are written as NaN, Infinity and -Infinity,
    // which strict JSON parsers reject.
    rapidjson::Writer<JSONStringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, JSONTempAllocator,
                      rapidjson::kWriteNanAndInfFlag>
        writer(buffer);
    Doc(m_Document).Accept(writer);
    out.assign(buffer.GetString(), buffer.GetSize());
}

// Fills the field that WriteScalar has just opened. The branch is chosen at compile time, and
// exact types come before the general integer tests because bool and uint8_t would match those
// too. A type without a branch fails to compile.
template <class T> void JSONWriteTransfer::WriteBody(const T& v)
{
    // Use this reference only before a nested Transfer: that call may move the frame array and
    // leave it dangling. The scalar branches set it at once, and the structured ones do not touch
    // it.
    JSONValue& current = Val(CurrentValue());
    // Holds the field's own meta together with that of all enclosing fields, so a flag given on an
    // array also governs its elements.
    uint32_t top = m_Meta.back();
    if constexpr (std::is_same_v<T, bool>)
        current.SetBool(v);
    else if constexpr (std::is_same_v<T, uint8_t>)
    {
        if (top & kJSONBoolMeta)
            current.SetBool(v != 0);
        else
            current.SetUint(v);
    }
    else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
    {
        if (top & kJSONHex64Meta)
        {
            char text[17];
            Hex64(&v, text);
            SetCurrentString(text, 16);
        }
        else if constexpr (std::is_same_v<T, int64_t>)
            current.SetInt64(v);
        else
            current.SetUint64(v);
    }
    else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>)
        current.SetDouble(double(v));
    else if constexpr (std::is_same_v<T, CoreString>)
        SetCurrentString(v.c_str(), v.size());
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        current.SetInt(int32_t(v));
    else if constexpr (std::is_integral_v<T>)
        current.SetUint(uint32_t(v));
    else if constexpr (std::is_same_v<T, Vector2f>)
    {
        Transfer(v.x, "x");
        Transfer(v.y, "y");
    }
    else if constexpr (std::is_same_v<T, Vector3f>)
    {
        Transfer(v.x, "x");
        Transfer(v.y, "y");
        Transfer(v.z, "z");
    }
    else if constexpr (std::is_same_v<T, Vector4f> || std::is_same_v<T, Quaternionf>)
    {
        Transfer(v.x, "x");
        Transfer(v.y, "y");
        Transfer(v.z, "z");
        Transfer(v.w, "w");
    }
    else if constexpr (std::is_same_v<T, Rectf>)
    {
        WriteSerializedVersion(2);
        Transfer(v.x, "x");
        Transfer(v.y, "y");
        Transfer(v.width, "width");
        Transfer(v.height, "height");
    }
    else if constexpr (std::is_same_v<T, ColorRGBAf>)
    {
        Transfer(v.r, "r", kMemberMeta);
        Transfer(v.g, "g", kMemberMeta);
        Transfer(v.b, "b", kMemberMeta);
        Transfer(v.a, "a", kMemberMeta);
    }
    else if constexpr (std::is_same_v<T, ColorRGBA32>)
    {
        Transfer(v.r, "r");
        Transfer(v.g, "g");
        Transfer(v.b, "b");
        Transfer(v.a, "a");
    }
    else if constexpr (std::is_same_v<T, Matrix4x4f>)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // The storage index steps by 4 per column while the names run row by row. For r = 1 and c
        // = 2 it writes m_Data[9] under kNames[6], "e12".
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                Transfer(v.m_Data[r + 4 * c], kNames[r * 4 + c]);
    }
    else if constexpr (std::is_same_v<T, AABB>)
    {
        Transfer(v.center, "m_Center");
        Transfer(v.extent, "m_Extent");
    }
    else if constexpr (std::is_same_v<T, BitField>)
    {
        WriteSerializedVersion(2);
        Transfer(v.m_Bits, "m_Bits", kBitsMeta);
    }
    else if constexpr (std::is_same_v<T, RectOffset>)
    {
        Transfer(v.left, "m_Left");
        Transfer(v.right, "m_Right");
        Transfer(v.top, "m_Top");
        Transfer(v.bottom, "m_Bottom");
    }
    else if constexpr (std::is_same_v<T, Keyframe>)
    {
        WriteSerializedVersion(2);
        Transfer(v.time, "time");
        Transfer(v.value, "value");
        Transfer(v.inSlope, "inSlope");
        Transfer(v.outSlope, "outSlope");
    }
    else if constexpr (std::is_same_v<T, AnimationCurve>)
    {
        WriteSerializedVersion(2);
        // Each key goes through the Keyframe branch, so every element carries a
        // "serializedVersion" of its own besides the curve's.
        TransferArray(v.keys, "m_Curve", kMemberMeta);
        Transfer(v.preInfinity, "m_PreInfinity", kMemberMeta);
        Transfer(v.postInfinity, "m_PostInfinity", kMemberMeta);
        Transfer(v.rotationOrder, "m_RotationOrder", kMemberMeta);
    }
    else if constexpr (std::is_same_v<T, Gradient>)
    {
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kC[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                          "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kA[8] = {"atime0", "atime1", "atime2", "atime3",
                                          "atime4", "atime5", "atime6", "atime7"};
        // All eight slots are written whatever the two key counts say, so the set of members never
        // varies.
        for (int i = 0; i < 8; ++i)
            Transfer(v.keys[i], kKeys[i], kMemberMeta);
        for (int i = 0; i < 8; ++i)
            Transfer(v.colorTimes[i], kC[i], kMemberMeta);
        for (int i = 0; i < 8; ++i)
            Transfer(v.alphaTimes[i], kA[i], kMemberMeta);
        Transfer(v.mode, "m_Mode", kMemberMeta);
        Transfer(v.numColorKeys, "m_NumColorKeys", kMemberMeta);
        Transfer(v.numAlphaKeys, "m_NumAlphaKeys", kMemberMeta);
    }
    else if constexpr (std::is_same_v<T, GUIStyleState>)
    {
        // Uses the plain instance id form even when kJSONBackendFileReferences is set; only
        // JSONObjectReference fields follow that flag.
        WriteInstanceIDObject(v.background, "m_Background");
        Transfer(v.textColor, "m_TextColor");
    }
    else if constexpr (std::is_same_v<T, GUIStyle>)
    {
        Transfer(v.name, "m_Name");
        // The order must match the indices of GUIStyle::states, since name and state are paired by
        // position alone.
        static const char* const kStateNames[GUIStyle::kStateCount] = {
            "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            Transfer(v.states[i], kStateNames[i]);
        Transfer(v.border, "m_Border");
        Transfer(v.margin, "m_Margin");
        Transfer(v.padding, "m_Padding");
        Transfer(v.overflow, "m_Overflow");
        WriteInstanceIDObject(v.font, "m_Font");
        Transfer(v.fontSize, "m_FontSize");
        Transfer(v.fontStyle, "m_FontStyle");
        Transfer(v.alignment, "m_Alignment");
        Transfer(v.wordWrap, "m_WordWrap");
        Transfer(v.richText, "m_RichText");
        Transfer(v.textClipping, "m_TextClipping");
        Transfer(v.imagePosition, "m_ImagePosition");
        Transfer(v.contentOffset, "m_ContentOffset");
        Transfer(v.fixedWidth, "m_FixedWidth");
        Transfer(v.fixedHeight, "m_FixedHeight");
        Transfer(v.stretchWidth, "m_StretchWidth");
        Transfer(v.stretchHeight, "m_StretchHeight");
    }
    else if constexpr (std::is_same_v<T, JSONObjectReference>)
    {
        // Without the file reference flag the pair is the instance id and 0.
        int32_t fileID = v.instanceID;
        int64_t pathID = 0;
        if (m_Flags & kJSONBackendFileReferences)
        {
            FileAndLocalID pair;
            // Cleared before the lookup so that a null or unmapped reference is written as 0 and
            // 0. Otherwise the instance id would stay in m_FileID and read as a file index.
            fileID = 0;
            if (v.instanceID != 0 && InstanceIDToFileAndLocalID(v.instanceID, pair))
            {
                fileID = pair.fileIndex;
                pathID = pair.localID;
            }
        }
        Transfer(fileID, "m_FileID", kMemberMeta);
        Transfer(pathID, "m_PathID", kMemberMeta);
    }
    else
        static_assert(sizeof(T) == 0, "no JSON form");
}

// An object reference by instance id: one member "instanceID".
void JSONWriteTransfer::WriteInstanceIDObject(int32_t id, const char* name)
{
    if (BeginField(name, 0))
    {
        Transfer(id, "instanceID");
        EndField();
    }
}

// Serves structured types as well as scalars; they differ only in what WriteBody puts into the
// open frame.
template <class T> void JSONWriteTransfer::WriteScalar(const T& v, const char* name, uint32_t meta)
{
    if (BeginField(name, meta))
    {
        WriteBody(v);
        EndField();
    }
}

// Each use defines one of the overloads declared in the header. The extra meta is ORed with the
// caller's, so it applies at every call and is inherited by the members.
#define ZZ_JSON_FIELD(T, extraMeta)                                                                                    \
    void JSONWriteTransfer::Transfer(const T& v, const char* name, uint32_t meta)                                     \
    {                                                                                                                  \
        WriteScalar(v, name, meta | (extraMeta));                                                                      \
    }
ZZ_JSON_FIELD(bool, 0)
ZZ_JSON_FIELD(uint8_t, 0)
ZZ_JSON_FIELD(int8_t, 0)
ZZ_JSON_FIELD(uint16_t, 0)
ZZ_JSON_FIELD(int16_t, 0)
ZZ_JSON_FIELD(int32_t, 0)
ZZ_JSON_FIELD(uint32_t, 0)
ZZ_JSON_FIELD(int64_t, 0)
ZZ_JSON_FIELD(uint64_t, 0)
ZZ_JSON_FIELD(float, 0)
ZZ_JSON_FIELD(double, 0)
ZZ_JSON_FIELD(CoreString, 0)
ZZ_JSON_FIELD(Vector2f, kVectorMeta)
ZZ_JSON_FIELD(Vector3f, kVectorMeta)
ZZ_JSON_FIELD(Vector4f, kVectorMeta)
ZZ_JSON_FIELD(Quaternionf, kVectorMeta)
ZZ_JSON_FIELD(Rectf, 0)
ZZ_JSON_FIELD(ColorRGBAf, kVectorMeta)
ZZ_JSON_FIELD(ColorRGBA32, 0)
ZZ_JSON_FIELD(Matrix4x4f, 0)
ZZ_JSON_FIELD(AABB, 0)
ZZ_JSON_FIELD(BitField, 0)
ZZ_JSON_FIELD(RectOffset, 0)
ZZ_JSON_FIELD(Keyframe, 0)
ZZ_JSON_FIELD(AnimationCurve, 0)
ZZ_JSON_FIELD(Gradient, 0)
ZZ_JSON_FIELD(GUIStyleState, 0)
ZZ_JSON_FIELD(GUIStyle, 0)
ZZ_JSON_FIELD(JSONObjectReference, 0)
#undef ZZ_JSON_FIELD

void JSONWriteTransfer::Transfer(const std::string& v, const char* name, uint32_t meta)
{
    if (BeginField(name, meta))
    {
        SetCurrentString(v.c_str());
        EndField();
    }
}

void JSONWriteTransfer::Transfer(const char* text, const char* name, uint32_t meta)
{
    if (BeginField(name, meta))
    {
        SetCurrentString(text);
        EndField();
    }
}
