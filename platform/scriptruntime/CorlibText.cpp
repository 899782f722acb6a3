// Text forms of values: the invariant culture's "G" formats, enum names.
#include "platform/scriptruntime/ScriptRuntimeInternal.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace script {

namespace {

// Turns the raw bytes of a value into text: the class's own hook, its enum base or its type kind
// decides how the bytes are read and printed. Signed and unsigned integers are widened to 64 bits
// first, and an enum goes through the same widening before its constants are searched for a name.
// Bytes are copied out with memcpy, so the pointer need not be aligned for the type being read.
template <class T>
T Load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::string FormatFloating(double v, int digits) {
    // NaN and the infinities are spelled out here because %G would print them as NAN and INF.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    if (v == 0) return "0";  // negative zero too
    char buffer[40];
    // The digit count hides binary rounding: 0.1f prints as 0.1 with 7 digits but as
    // 0.100000001490116 with 15.
    std::snprintf(buffer, sizeof buffer, "%.*G", digits, v);
    return buffer;
}

}  // namespace

std::string FormatInt64(int64_t value) { return std::to_string(value); }
std::string FormatUInt64(uint64_t value) { return std::to_string(value); }
std::string FormatSingle(float value) { return FormatFloating(value, 7); }
std::string FormatDouble(double value) { return FormatFloating(value, 15); }

int64_t EnumValueOf(Class* k, const void* p) {
    Class* base = (k->rtFlags & kRtEnum) ? k->enumBase : k;
    switch (base->type.kind) {
        case kTypeI1: return Load<int8_t>(p);
        case kTypeU1: return Load<uint8_t>(p);
        case kTypeI2: return Load<int16_t>(p);
        case kTypeU2: return Load<uint16_t>(p);
        case kTypeI4: return Load<int32_t>(p);
        case kTypeU4: return Load<uint32_t>(p);
        default: return Load<int64_t>(p);
    }
}

std::string EnumText(Class* k, int64_t value) {
    // An exact match wins before flags are split, and the first declared of two equal constants
    // supplies the name.
    for (Field* f : k->fields)
        if ((f->flags & kFieldLiteral) && f->constant == value) return f->name;
    Class* flags = ClassFromName(State().corlib, "System", "FlagsAttribute");
    if (flags && value != 0 && ClassHasAttribute(k, flags)) {
        // Members in declaration order that are wholly set, joined as "A, B".
        uint64_t left = static_cast<uint64_t>(value);
        std::string text;
        for (Field* f : k->fields) {
            if (!(f->flags & kFieldLiteral) || f->constant == 0) continue;
            auto bits = static_cast<uint64_t>(f->constant);
            // A member is skipped once all its bits are already named. With A=1, B=2, AB=3, C=4,
            // the value 7 gives "A, B, C".
            if ((static_cast<uint64_t>(value) & bits) != bits || !(left & bits)) continue;
            left &= ~bits;
            if (!text.empty()) text += ", ";
            text += f->name;
        }
        // Bits that no member covers discard the collected names, and the whole value prints as a
        // number.
        if (left == 0) return text;
    }
    Class* base = k->enumBase;
    if (base && base->type.kind == kTypeU8) return FormatUInt64(static_cast<uint64_t>(value));
    return FormatInt64(value);
}

std::string ValueText(Class* k, const void* p) {
    // The hook comes first so that a struct can replace the default, which is its type name.
    if (k->valueText) return k->valueText(p);
    if (k->rtFlags & kRtEnum) return EnumText(k, EnumValueOf(k, p));
    switch (k->type.kind) {
        case kTypeBoolean: return Load<uint8_t>(p) ? "True" : "False";
        case kTypeChar: {
            char16_t c = Load<char16_t>(p);
            char out[8];
            return std::string(out, UTF16ToUTF8(&c, 1, out));
        }
        case kTypeI1: return FormatInt64(Load<int8_t>(p));
        case kTypeU1: return FormatInt64(Load<uint8_t>(p));
        case kTypeI2: return FormatInt64(Load<int16_t>(p));
        case kTypeU2: return FormatInt64(Load<uint16_t>(p));
        case kTypeI4: return FormatInt64(Load<int32_t>(p));
        case kTypeU4: return FormatInt64(Load<uint32_t>(p));
        case kTypeI8:
        case kTypeI: return FormatInt64(Load<int64_t>(p));
        case kTypeU8:
        case kTypeU: return FormatUInt64(Load<uint64_t>(p));
        case kTypeR4: return FormatSingle(Load<float>(p));
        case kTypeR8: return FormatDouble(Load<double>(p));
        default: {
            char* name = TypeGetName(ClassGetType(k));
            std::string text = name ? name : "";
            std::free(name);
            return text;
        }
    }
}

}  // namespace script
