// The JSON read transfer: parse, member lookup with renames, the field
// protocol, conversions of each JSON kind into each field type, arrays and
// the structured engine types.

#include "Runtime/JSONSerialize/JSONRead.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <strings.h>

#include "Runtime/JSONSerialize/JSONDocument.h"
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
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Strings/StringUtilities.h"

namespace
{
// Turns parsed JSON text into engine values. The constructor parses the whole text into a document
// and makes its root the current node. From there BeginField finds a member, saves the old
// position in m_Frames and steps into the child, ReadBody converts that node by the type of the
// field, and EndField steps back. Structured types recurse through Transfer, so the frame stack
// mirrors the nesting, while m_Meta carries flags and the data version per open field. A begin
// call that succeeds needs its matching end call, since both stacks are popped without checks.
const char* const kParseErrorTexts[] = {
    "No error.",
    "The document is empty.",
    "The document root must not follow by other values.",
    "Invalid value.",
    "Missing a name for object member.",
    "Missing a colon after a name of object member.",
    "Missing a comma or '}' after an object member.",
    "Missing a comma or ']' after an array element.",
    "Incorrect hex digit after \\u escape in string.",
    "The surrogate pair in string is invalid.",
    "Invalid escape character in string.",
    "Missing a closing quotation mark in string.",
    "Invalid encoding in string.",
    "Number too big to be stored in double.",
    "Miss fraction part in number.",
    "Miss exponent in number.",
    "Terminate parsing due to Handler error.",
    "Unspecific syntax error.",
};

// Nodes travel as void pointers because the class declaration doesn't name RapidJSON types. The
// pointer passed in must have been stored from a JSONValue pointer, which is why the constructor
// converts the document to its value base first.
const JSONValue* V(const void* node)
{
    return static_cast<const JSONValue*>(node);
}

JSONDocument& Doc(void* d)
{
    return static_cast<JSONDocumentHolder*>(d)->document;
}

// C atol: leading blanks, optional sign, digits; 0 when none. Saturates
// instead of overflowing.
long long TextToInteger(const JSONValue& n)
{
    return std::strtoll(n.GetString(), nullptr, 10);
}

// Truncation toward zero, saturating in [lo, hi]; NaN gives 0.
double Truncated(double d, double lo, double hi)
{
    // The parser accepts NaN, and NaN fails both range comparisons below, so without this test it
    // would reach an integer cast whose result is undefined. Infinity needs no test: it survives
    // trunc and is clamped to a bound.
    if (std::isnan(d))
        return 0;
    d = std::trunc(d);
    return d < lo ? lo : d > hi ? hi : d;
}

int64_t DoubleToInt64(double d)
{
    // The upper bound is 2^63 - 1024, the largest double below 2^63. The integer maximum itself
    // would round up to 2^63 as a double, and casting that back to int64_t would overflow.
    double t = Truncated(d, -9223372036854775808.0, 9223372036854774784.0);
    return int64_t(t);
}

// int, SInt16, SInt8: converted as a signed integer, stored in the low bits.
int64_t ReadSigned(const JSONValue& n)
{
    // Numbers are clamped to the 32-bit range, but text is returned at 64 bits and cut by the
    // caller. For an int32_t field the number 4000000000 gives 2147483647, while the string
    // "4000000000" keeps its low 32 bits and gives -294967296. Booleans, null, objects and arrays
    // give 0.
    if (n.IsInt())
        return n.GetInt();
    if (n.IsNumber())
        return int64_t(Truncated(n.GetDouble(), -2147483648.0, 2147483647.0));
    if (n.IsString())
        return TextToInteger(n);
    return 0;
}

// The unsigned counterpart of ReadSigned, returning 64 bits that the caller narrows. A negative
// number clamps to 0, but a negative string wraps: for a uint8_t field, -1 gives 0 and "-1" gives
// 255.
int64_t ReadUnsigned(const JSONValue& n, uint32_t top, bool isByte)
{
    // A JSON boolean counts as 1 or 0 for one-byte fields read under kJSONBoolMeta. Without that
    // flag, or for wider fields, true falls through the tests below and gives 0.
    if (isByte && (top & kJSONBoolMeta) && n.IsBool())
        return n.GetBool() ? 1 : 0;
    if (n.IsUint())
        return n.GetUint();
    if (n.IsNumber())
        return int64_t(Truncated(n.GetDouble(), 0.0, 4294967295.0));
    if (n.IsString())
        return TextToInteger(n);
    return 0;
}

// Returns the value 0 to 15 of one hex digit in either case, or -1, which ReadHex64 uses to reject
// the text.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// 16 hex digits, the bytes in memory order; false (the field kept) for a
// shorter text or another character.
bool ReadHex64(const JSONValue& n, void* out)
{
    if (!n.IsString() || n.GetStringLength() < 16)
        return false;
    const char* s = n.GetString();
    uint8_t bytes[8];
    // Characters 2i and 2i+1 form byte i, high digit first, so "0100000000000000" sets the first
    // byte to 1, which is the integer 1 on a little-endian machine. Characters past the sixteenth
    // are ignored. The bytes are gathered locally so that a bad digit late in the text can't leave
    // the output half written.
    for (int i = 0; i < 8; ++i)
    {
        int hi = HexDigit(s[2 * i]), lo = HexDigit(s[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        bytes[i] = uint8_t(hi << 4 | lo);
    }
    std::memcpy(out, bytes, 8);
    return true;
}

template <class T> void Read64(const JSONValue& n, uint32_t top, T& v)
{
    // Under the hex flag the text form is the sole one accepted: a plain number or malformed text
    // leaves v as it was, unlike the branches below, where an unsuitable kind stores 0.
    if (top & kJSONHex64Meta)
    {
        ReadHex64(n, &v);
        return;
    }
    // Integers are taken exactly before the double path is tried, since a double can't hold 64-bit
    // integers above 2^53 without rounding. A negative integer stored into a uint64_t wraps, so -1
    // becomes 2^64 - 1.
    if (n.IsInt64())
        v = T(n.GetInt64());
    else if (n.IsUint64())
        v = T(n.GetUint64());
    else if (n.IsNumber())
    {
        if constexpr (std::is_signed_v<T>)
            v = T(DoubleToInt64(n.GetDouble()));
        else
        {
            double d = n.GetDouble();
            // Negative doubles go through int64_t so that they wrap like negative integers: -1.5
            // truncates to -1 and becomes 2^64 - 1. The bound for the rest is 2^64 - 2048, the
            // largest double that still fits in 64 unsigned bits.
            v = d < 0 ? T(DoubleToInt64(d)) : T(Truncated(d, 0.0, 18446744073709549568.0));
        }
    }
    else if (n.IsString())
    {
        if constexpr (std::is_signed_v<T>)
            v = T(std::strtoll(n.GetString(), nullptr, 10));
        else
            v = T(std::strtoull(n.GetString(), nullptr, 10));
    }
    else
        v = 0;
}

bool ReadBool(const JSONValue& n)
{
    if (n.IsBool())
        return n.GetBool();
    // Just the word "true", in any letter case, counts; the length test rejects longer text such
    // as "trueish". Strings such as "1" or "yes" are therefore false, although the number 1 is
    // true.
    if (n.IsString())
        return n.GetStringLength() == 4 && strncasecmp(n.GetString(), "true", 4) == 0;
    if (n.IsNumber())
        return n.GetDouble() != 0;
    return false;
}

float ReadFloat(const JSONValue& n)
{
    if (n.IsNumber())
        return float(n.GetDouble());
    if (n.IsString())
        return SimpleStringToFloat(n.GetString());
    return 0;
}

void ReadText(const JSONValue& n, CoreString& out)
{
    char buffer[64];
    if (n.IsString())
    {
        // The explicit length keeps NUL characters that an escape put inside the string; a plain C
        // string assignment would stop at the first one.
        out.assign(n.GetString(), n.GetStringLength());
        return;
    }
    if (n.IsBool())
    {
        out = n.GetBool() ? "true" : "false";
        return;
    }
    // The integer tests run from narrow to wide and come before the double test, so the literal 5
    // becomes "5" while 5.0, which the parser stores as a double, becomes "5.000000".
    if (n.IsInt())
        std::snprintf(buffer, sizeof buffer, "%i", n.GetInt());
    else if (n.IsUint())
        std::snprintf(buffer, sizeof buffer, "%u", n.GetUint());
    else if (n.IsInt64())
        std::snprintf(buffer, sizeof buffer, "%lli", static_cast<long long>(n.GetInt64()));
    else if (n.IsUint64())
        std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(n.GetUint64()));
    else if (n.IsDouble())
    {
        // Fixed notation can need over 300 digits for a large double such as 1e300, far more than
        // the local buffer, so the length is measured first. The extra character is room for the
        // terminator that snprintf writes.
        int length = std::snprintf(nullptr, 0, "%f", n.GetDouble());
        std::string text(size_t(length) + 1, '\0');
        std::snprintf(&text[0], text.size(), "%f", n.GetDouble());
        out.assign(text.c_str(), size_t(length));
        return;
    }
    else
    {
        out = "";
        return;
    }
    out = buffer;
}

// Type names under which nodes are entered. GetChildOrRenamed uses the name of the current node's
// type as the key into the rename table, so changing a text here disconnects the renames
// registered for it. ColorRGBAf and ColorRGBA32 share one name and therefore share their renames.
template <class T> const char* ElementTypeName();
#define ZZ_NAME(T, text)                                                                                               \
    template <> const char* ElementTypeName<T>() { return text; }
ZZ_NAME(uint8_t, "UInt8")
ZZ_NAME(int8_t, "SInt8")
ZZ_NAME(uint16_t, "UInt16")
ZZ_NAME(int16_t, "SInt16")
ZZ_NAME(int32_t, "int")
ZZ_NAME(uint32_t, "unsigned int")
ZZ_NAME(int64_t, "SInt64")
ZZ_NAME(uint64_t, "UInt64")
ZZ_NAME(float, "float")
ZZ_NAME(double, "double")
ZZ_NAME(bool, "bool")
ZZ_NAME(CoreString, "string")
ZZ_NAME(Vector2f, "Vector2f")
ZZ_NAME(Vector3f, "Vector3f")
ZZ_NAME(Vector4f, "Vector4f")
ZZ_NAME(Quaternionf, "Quaternionf")
ZZ_NAME(Rectf, "Rectf")
ZZ_NAME(ColorRGBAf, "ColorRGBA")
ZZ_NAME(ColorRGBA32, "ColorRGBA")
ZZ_NAME(Matrix4x4f, "Matrix4x4f")
ZZ_NAME(AABB, "AABB")
ZZ_NAME(BitField, "BitField")
ZZ_NAME(Keyframe, "Keyframe")
ZZ_NAME(AnimationCurve, "AnimationCurve")
ZZ_NAME(Gradient, "Gradient")
ZZ_NAME(RectOffset, "RectOffset")
ZZ_NAME(GUIStyleState, "GUIStyleState")
ZZ_NAME(GUIStyle, "GUIStyle")
ZZ_NAME(JSONObjectReference, "PPtr<$>")
#undef ZZ_NAME
} // namespace

// Maps the parser's numeric error code to its text by position, so the order of kParseErrorTexts
// must match RapidJSON's error codes and the bound 17 must stay the index of its last entry.
const char* GetJSONParseErrorText(int code)
{
    if (code < 0 || code > 17)
        return "Unknown error.";
    return kParseErrorTexts[code];
}

// Parses right away; failure is reported through GetParseResult, not by an exception. In situ,
// decoded strings stay inside the caller's buffer; otherwise the text is left unmodified.
JSONReadTransfer::JSONReadTransfer(char* text, uint32_t backendFlags, MemLabelIdentifier arrayLabel, bool inSitu)
    : m_Flags(backendFlags), m_ArrayLabel(arrayLabel)
{
    m_Meta.reserve(64);
    // A base entry for the root, with no flags and its version not yet looked up. It lets TopMeta
    // and GetDataVersion work before a field is opened, and it is not popped by balanced calls.
    m_Meta.push_back(MetaEntry{-1, 0});
    m_Frames.reserve(16);
    void* memory = ZZ_MALLOC(kMemTempAlloc, sizeof(JSONDocumentHolder));
    JSONDocumentHolder* holder = new (memory) JSONDocumentHolder();
    JSONDocument* document = &holder->document;
    m_Document = holder;
    static const char kEmpty[] = "";
    // A null text is parsed as an empty one, so it ends with the ordinary "The document is empty."
    // error rather than a null dereference.
    if (text == nullptr)
        document->Parse<kJSONParseFlags>(kEmpty);
    else if (inSitu)
        document->ParseInsitu<kJSONParseFlags>(text);
    else
        document->Parse<kJSONParseFlags>(text);
    m_ParseResult = int(document->GetParseError());
    m_Current = static_cast<const JSONValue*>(document);
}

// The const_cast is harmless because inSitu is false: that path hands the text to Parse, which
// takes it as const.
JSONReadTransfer::JSONReadTransfer(const char* text, uint32_t backendFlags, MemLabelIdentifier arrayLabel)
    : JSONReadTransfer(const_cast<char*>(text), backendFlags, arrayLabel, false)
{
}

JSONReadTransfer::~JSONReadTransfer()
{
    JSONDocumentHolder* holder = static_cast<JSONDocumentHolder*>(m_Document);
    // The holder was built by placement new in labelled memory, so it is destroyed by hand and
    // then freed under the same label. Its document goes before the pool, which was declared
    // first. Node pointers obtained from this reader dangle afterwards.
    holder->~JSONDocumentHolder();
    ZZ_FREE(kMemTempAlloc, holder);
}

bool JSONReadTransfer::RootIsObject() const
{
    return m_ParseResult == 0 && Doc(m_Document).IsObject();
}

// Finds a child without moving the current position. For an object it is the first member with
// that name, so the first of duplicate names wins; for an array the name is ignored and the next
// element is taken. Scalars and null have no children.
const void* JSONReadTransfer::GetChild(const void* node, const char* name)
{
    if (node == nullptr)
        return nullptr;
    const JSONValue& n = *V(node);
    if (n.IsObject())
    {
        if (name == nullptr)
            return nullptr;
        JSONValue::ConstMemberIterator it = n.FindMember(name);
        return it != n.MemberEnd() ? &it->value : nullptr;
    }
    if (n.IsArray())
    {
        if (m_ElementCounter >= n.Size())
            return nullptr;
        return &n[m_ElementCounter++];
    }
    return nullptr;
}

const void* JSONReadTransfer::GetChildOrRenamed(const void* node, const char* name)
{
    const void* child = GetChild(node, name);
    // The current name takes precedence over former ones, even when both are present. At the root
    // m_TypeName is null until a field is entered, so renames don't apply to members of the root
    // object.
    if (child != nullptr || m_TypeName == nullptr || name == nullptr || !V(node)->IsObject())
        return child;
    // The former names of (type, field) form a set ordered by name; each is
    // tried in that order with the first-match lookup. So of the members
    // that are former names, the one with the least name wins, and of
    // members with that name the first.
    const FieldRenameTable& renames = GetFieldRenameTable();
    if (renames.Count() == 0 || !renames.HasEntry(m_TypeName, name))
        return nullptr;
    const JSONValue& n = *V(node);
    const JSONValue* best = nullptr;
    const char* bestName = nullptr;
    for (JSONValue::ConstMemberIterator it = n.MemberBegin(); it != n.MemberEnd(); ++it)
    {
        const char* member = it->name.GetString();
        // The cheap name comparison comes first, so the table is asked just about members that
        // could improve the result. With former names "a" and "b", the object {"b": 1, "a": 2}
        // gives 2. The strict comparison keeps the first of two equal names.
        if ((bestName == nullptr || std::strcmp(member, bestName) < 0) && renames.IsOldName(m_TypeName, name, member))
        {
            best = &it->value;
            bestName = member;
        }
    }
    return best;
}

// Tests the given name alone: a member present under a former name is found by BeginField but not
// here.
const void* JSONReadTransfer::HasMember(const char* name)
{
    return GetChild(m_Current, name);
}

int JSONReadTransfer::GetDataVersion()
{
    MetaEntry& top = m_Meta.back();
    // The version is looked up on first use and cached in the open field's entry, with -1 meaning
    // not looked up yet. An object without "serializedVersion" counts as version 1.
    if (top.dataVersion == -1)
    {
        const void* child = GetChild(m_Current, "serializedVersion");
        top.dataVersion = child != nullptr ? int32_t(ReadSigned(*V(child))) : 1;
    }
    return top.dataVersion;
}

// Enters a member. The did-read flag is cleared before the early returns, so a skipped or absent
// field reports false. On success the caller must call EndField; on false nothing was pushed and
// EndField must not be called.
bool JSONReadTransfer::BeginField(const char* name, const char* typeName, uint32_t meta)
{
    m_DidRead = 0;
    if ((meta & kJSONSkippedMeta) && (m_Flags & kJSONBackendSkipFlagged))
        return false;
    if (name != nullptr && (m_Current == nullptr || !V(m_Current)->IsObject()))
        return false;
    const void* child = GetChildOrRenamed(m_Current, name);
    if (child == nullptr)
        return false;
    m_Frames.push_back(Frame{m_Current, m_TypeName});
    m_Current = child;
    m_TypeName = typeName;
    // The flags of the enclosing field are merged in, so a flag given to an outer object or array
    // also governs the values inside it. The merge is undone when EndField pops the entry.
    m_Meta.push_back(MetaEntry{-1, meta | TopMeta()});
    return true;
}

void JSONReadTransfer::EndField()
{
    m_Meta.pop_back();
    Frame f = m_Frames.back();
    m_Frames.pop_back();
    m_Current = f.node;
    m_TypeName = f.typeName;
    // Set after the contents have been read, because nested fields use the same flag: a missing
    // last member would otherwise make its found parent look unread.
    m_DidRead = 1;
}

int32_t JSONReadTransfer::CurrentArraySize() const
{
    const JSONValue& n = *V(m_Current);
    if (n.IsNull())
        return -1;
    if (!n.IsArray())
        return -2;
    return int32_t(n.Size());
}

// The current node must be an array and the index below its size; neither is checked here. Unlike
// BeginField this pushes a frame but no meta entry, so elements see the flags of the array. It
// must be closed by EndArrayElement, since EndField would pop a meta entry as well.
void JSONReadTransfer::BeginArrayElement(int32_t index, const char* typeName)
{
    m_Frames.push_back(Frame{m_Current, m_TypeName});
    m_Current = &(*V(m_Current))[rapidjson::SizeType(index)];
    m_TypeName = typeName;
}

void JSONReadTransfer::EndArrayElement()
{
    Frame f = m_Frames.back();
    m_Frames.pop_back();
    m_Current = f.node;
    m_TypeName = f.typeName;
}

// The body of one value with its node current.
template <class T> void JSONReadTransfer::ReadBody(T& v)
{
    const JSONValue& n = *V(m_Current);
    uint32_t top = TopMeta();
    if constexpr (std::is_same_v<T, bool>)
        v = ReadBool(n);
    else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, uint64_t>)
        Read64(n, top, v);
    else if constexpr (std::is_same_v<T, float>)
        v = ReadFloat(n);
    else if constexpr (std::is_same_v<T, double>)
        v = n.IsNumber() ? n.GetDouble() : n.IsString() ? double(SimpleStringToFloat(n.GetString())) : 0.0;
    else if constexpr (std::is_same_v<T, CoreString>)
        ReadText(n, v);
    else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>)
        v = T(uint64_t(ReadSigned(n)));
    else if constexpr (std::is_integral_v<T>)
        v = T(uint64_t(ReadUnsigned(n, top, sizeof(T) == 1)));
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
        SetVersion(2);
        Transfer(v.x, "x");
        Transfer(v.y, "y");
        Transfer(v.width, "width");
        Transfer(v.height, "height");
    }
    else if constexpr (std::is_same_v<T, ColorRGBAf>)
    {
        Transfer(v.r, "r", 1);
        Transfer(v.g, "g", 1);
        Transfer(v.b, "b", 1);
        Transfer(v.a, "a", 1);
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
        SetVersion(2);
        // The bits must be loaded before the version test, which upgrades the value just read: a
        // version 1 value of 0x20 becomes 0xFFFF0020.
        Transfer(v.m_Bits, "m_Bits", 0x400001);
        // Version 1 kept "everything" only in bit 5.
        if (GetDataVersion() == 1 && (v.m_Bits & 0x20))
            v.m_Bits |= 0xFFFF0000u;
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
        SetVersion(2);
        Transfer(v.time, "time");
        Transfer(v.value, "value");
        Transfer(v.inSlope, "inSlope");
        Transfer(v.outSlope, "outSlope");
    }
    else if constexpr (std::is_same_v<T, AnimationCurve>)
    {
        SetVersion(2);
        TransferArray(v.keys, "m_Curve", 1);
        Transfer(v.preInfinity, "m_PreInfinity", 1);
        Transfer(v.postInfinity, "m_PostInfinity", 1);
        Transfer(v.rotationOrder, "m_RotationOrder", 1);
        // Comes after the keys and the other settings, so that nothing cached from the previous
        // curve outlives the change.
        v.InvalidateCaches();
    }
    else if constexpr (std::is_same_v<T, Gradient>)
    {
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kC[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                          "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kA[8] = {"atime0", "atime1", "atime2", "atime3",
                                          "atime4", "atime5", "atime6", "atime7"};
        for (int i = 0; i < 8; ++i)
            Transfer(v.keys[i], kKeys[i], 1);
        for (int i = 0; i < 8; ++i)
            Transfer(v.colorTimes[i], kC[i], 1);
        for (int i = 0; i < 8; ++i)
            Transfer(v.alphaTimes[i], kA[i], 1);
        Transfer(v.mode, "m_Mode", 1);
        Transfer(v.numColorKeys, "m_NumColorKeys", 1);
        Transfer(v.numAlphaKeys, "m_NumAlphaKeys", 1);
        // Both validations run last, once the keys, times and counts hold their final values.
        v.ValidateColorKeys();
        v.ValidateAlphaKeys();
    }
    else if constexpr (std::is_same_v<T, GUIStyleState>)
    {
        ReadInstanceIDObject(v.background, "m_Background");
        Transfer(v.textColor, "m_TextColor");
    }
    else if constexpr (std::is_same_v<T, GUIStyle>)
    {
        Transfer(v.name, "m_Name");
        static const char* const kStateNames[GUIStyle::kStateCount] = {
            "m_Normal", "m_Hover", "m_Active", "m_Focused", "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        for (int i = 0; i < GUIStyle::kStateCount; ++i)
            Transfer(v.states[i], kStateNames[i]);
        Transfer(v.border, "m_Border");
        Transfer(v.margin, "m_Margin");
        Transfer(v.padding, "m_Padding");
        Transfer(v.overflow, "m_Overflow");
        ReadInstanceIDObject(v.font, "m_Font");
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
        // With file references the two ids are read as a pair and mapped to an instance id, 0 when
        // the mapping fails. Otherwise "m_FileID" is the instance id itself and "m_PathID" is read
        // and dropped. With an object lacking "m_FileID", the second form keeps the old id, while
        // the first overwrites it with the mapping's result.
        if (m_Flags & kJSONBackendFileReferences)
        {
            FileAndLocalID pair;
            Transfer(pair.fileIndex, "m_FileID", 1);
            Transfer(pair.localID, "m_PathID", 1);
            int32_t id = 0;
            v.instanceID = FileAndLocalIDToInstanceID(pair, id) ? id : 0;
        }
        else
        {
            int64_t ignored = 0;
            Transfer(v.instanceID, "m_FileID", 1);
            Transfer(ignored, "m_PathID", 1);
        }
    }
    else
        static_assert(sizeof(T) == 0, "no JSON form");
}

// An object with the int member "instanceID"; present without it gives 0.
void JSONReadTransfer::ReadInstanceIDObject(int32_t& id, const char* name)
{
    if (BeginField(name, "PPtr<$>", 0))
    {
        // Cleared here because Transfer leaves its target alone when "instanceID" is absent. If
        // the outer field itself is absent, the block isn't entered and the old id stays.
        id = 0;
        Transfer(id, "instanceID");
        EndField();
    }
}

template <class T> void JSONReadTransfer::ReadScalar(T& v, const char* name, const char* typeName, uint32_t meta)
{
    if (BeginField(name, typeName, meta))
    {
        ReadBody(v);
        EndField();
    }
}

// Generates the public overloads. Being plain functions, they win over the generic Transfer
// template in the header, which would demand GetTypeString and a Transfer member from the type.
#define ZZ_JSON_FIELD(T)                                                                                               \
    void JSONReadTransfer::Transfer(T& v, const char* name, uint32_t meta)                                            \
    {                                                                                                                  \
        ReadScalar(v, name, ElementTypeName<T>(), meta);                                                               \
    }
ZZ_JSON_FIELD(bool)
ZZ_JSON_FIELD(uint8_t)
ZZ_JSON_FIELD(int8_t)
ZZ_JSON_FIELD(uint16_t)
ZZ_JSON_FIELD(int16_t)
ZZ_JSON_FIELD(int32_t)
ZZ_JSON_FIELD(uint32_t)
ZZ_JSON_FIELD(int64_t)
ZZ_JSON_FIELD(uint64_t)
ZZ_JSON_FIELD(float)
ZZ_JSON_FIELD(double)
ZZ_JSON_FIELD(CoreString)
ZZ_JSON_FIELD(Vector2f)
ZZ_JSON_FIELD(Vector3f)
ZZ_JSON_FIELD(Vector4f)
ZZ_JSON_FIELD(Quaternionf)
ZZ_JSON_FIELD(Rectf)
ZZ_JSON_FIELD(ColorRGBAf)
ZZ_JSON_FIELD(ColorRGBA32)
ZZ_JSON_FIELD(Matrix4x4f)
ZZ_JSON_FIELD(AABB)
ZZ_JSON_FIELD(BitField)
ZZ_JSON_FIELD(RectOffset)
ZZ_JSON_FIELD(Keyframe)
ZZ_JSON_FIELD(AnimationCurve)
ZZ_JSON_FIELD(Gradient)
ZZ_JSON_FIELD(GUIStyleState)
ZZ_JSON_FIELD(GUIStyle)
ZZ_JSON_FIELD(JSONObjectReference)
#undef ZZ_JSON_FIELD

// The field protocol of an array member, then the node's kind: false when
// nothing is to be read (absent, skipped, null handled, not an array).
template <class A> bool JSONReadTransfer::BeginArray(A& v, const char* name, uint32_t meta, int32_t& count)
{
    if (!BeginField(name, "vector", meta))
        return false;
    count = CurrentArraySize();
    if (count == -2)
    {
        LogFormatted(kLogError, 0, "Unexpected node type.");
        EndArray();
        return false;
    }
    if (count == -1)
    {
        // Tells dynamic_array, which carries a memory label, from std::vector, which doesn't. The
        // label is set just when no storage is held, so an existing buffer keeps the label it was
        // allocated under.
        if constexpr (requires { v.owns_data(); })
            if (v.capacity() == 0)
                v.set_memory_label(m_ArrayLabel);
        v.clear();
        EndArray();
        return false;
    }
    return true;
}

void JSONReadTransfer::EndArray()
{
    EndField();
}

template <class T> void JSONReadTransfer::TransferArray(dynamic_array<T>& v, const char* name, uint32_t meta)
{
    int32_t count = 0;
    if (!BeginArray(v, name, meta, count))
        return;
    if (v.capacity() == 0)
        v.set_memory_label(m_ArrayLabel);
    // Growth leaves raw memory, so the added tail is zeroed before reading, because members absent
    // from the JSON are not written. Growing from 2 to 5 elements clears the last three; the first
    // two keep their old values as defaults for missing members.
    size_t old = v.size();
    v.resize_uninitialized(size_t(count));
    if (size_t(count) > old)
        std::memset(static_cast<void*>(v.data() + old), 0, (size_t(count) - old) * sizeof(T));
    for (int32_t i = 0; i < count; ++i)
    {
        BeginArrayElement(i, ElementTypeName<T>());
        ReadBody(v[size_t(i)]);
        EndArrayElement();
    }
    EndArray();
}

template <class T> void JSONReadTransfer::TransferArray(std::vector<T>& v, const char* name, uint32_t meta)
{
    int32_t count = 0;
    if (!BeginArray(v, name, meta, count))
        return;
    // New elements are value-initialized by resize, so no clearing is needed. Elements that were
    // there before keep the members their JSON object doesn't mention.
    v.resize(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        BeginArrayElement(i, ElementTypeName<T>());
        ReadBody(v[size_t(i)]);
        EndArrayElement();
    }
    EndArray();
}

// The template bodies are visible in this source alone, so other sources link against these
// instantiations. A new element type needs a line here and in the matching list in the header, an
// ElementTypeName entry and a ReadBody branch.
#define ZZ_JSON_READ_ARRAY(T) template void JSONReadTransfer::TransferArray(dynamic_array<T>&, const char*, uint32_t);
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
#define ZZ_JSON_READ_VECTOR(T) template void JSONReadTransfer::TransferArray(std::vector<T>&, const char*, uint32_t);
ZZ_JSON_READ_VECTOR(CoreString)
ZZ_JSON_READ_VECTOR(AnimationCurve)
ZZ_JSON_READ_VECTOR(Gradient)
ZZ_JSON_READ_VECTOR(RectOffset)
ZZ_JSON_READ_VECTOR(GUIStyle)
#undef ZZ_JSON_READ_VECTOR

JSONReadTransfer* CreateJSONReaderForObject(char* text, CoreString& error, uint32_t backendFlags)
{
    // The text is parsed in place, so the caller's buffer is modified and must stay alive until
    // the reader is destroyed. The error string is written just on failure.
    void* memory = ZZ_MALLOC(kMemTempAlloc, sizeof(JSONReadTransfer));
    JSONReadTransfer* reader =
        new (memory) JSONReadTransfer(text, backendFlags | kJSONFromJsonBackendFlag, kMemDefault, true);
    if (reader->GetParseResult() != 0)
    {
        char message[128];
        std::snprintf(message, sizeof message, "JSON parse error: %s",
                      GetJSONParseErrorText(reader->GetParseResult()));
        error = message;
        DestroyJSONReader(reader);
        return nullptr;
    }
    // Valid JSON with another root, such as [1, 2] or 5, is refused too, because top-level fields
    // are looked up as object members. The reader is destroyed before returning, so a null result
    // leaves nothing to release.
    if (!reader->RootIsObject())
    {
        error = "JSON must represent an object type.";
        DestroyJSONReader(reader);
        return nullptr;
    }
    return reader;
}

// Meant for readers from CreateJSONReaderForObject, whose memory came from the same label; a
// reader built on the stack or with plain new must not be passed. Null is accepted and ignored.
void DestroyJSONReader(JSONReadTransfer* reader)
{
    if (reader == nullptr)
        return;
    reader->~JSONReadTransfer();
    ZZ_FREE(kMemTempAlloc, reader);
}
