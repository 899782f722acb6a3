// Reflection queries, type names, erased generic instances and number parsing.

#include "platform/scriptruntime/ScriptReflection.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntimeInternal.h"

namespace script {

namespace {

constexpr const char* kAssemblySuffix = ", Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

char* Duplicate(const std::string& s) {
    char* out = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(out, s.c_str(), s.size() + 1);
    return out;
}

std::string FullName(Class* k) {
    if (k->elementClass) return FullName(k->elementClass) + "[]";
    std::string name;
    if (k->declaringType) name = FullName(k->declaringType) + "+" + k->name;
    else name = k->nameSpace.empty() ? k->name : k->nameSpace + "." + k->name;
    return name;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

Image* OpenImageByAssemblyName(const std::string& assembly) {
    RuntimeState& st = State();
    for (auto& image : st.images)
        if (image->assemblyName == assembly) return image.get();
    return nullptr;
}

Class* FindInImage(Image* image, const std::string& fullName) {
    // "A.B.Outer+Inner": the namespace ends at the last '.' before the first '+'.
    size_t plus = fullName.find('+');
    std::string outer = fullName.substr(0, plus);
    size_t dot = outer.rfind('.');
    std::string ns = dot == std::string::npos ? "" : outer.substr(0, dot);
    std::string name = dot == std::string::npos ? fullName : fullName.substr(dot + 1);
    for (char& c : name)
        if (c == '+') c = '/';
    if (name.empty()) return nullptr;
    return ClassFromName(image, ns.c_str(), name.c_str());
}

bool IsWhite(char16_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// A number's parts after NumberStyles.Any: sign, digits (integer then
// fraction, leading zeros kept), the position of the decimal point among
// them and the exponent.
struct NumberParts {
    bool negative = false;
    std::string digits;
    int32_t pointAt = 0;  // digits before the decimal point
    int64_t exponent = 0;
};

bool SplitNumber(const char16_t* s, int32_t n, NumberParts& out) {
    constexpr char16_t kCurrency = 0x00A4;
    int32_t i = 0;
    auto skipWhite = [&] { while (i < n && IsWhite(s[i])) ++i; };
    bool signSeen = false, paren = false, currency = false;
    skipWhite();
    // Leading sign, parenthesis and currency sign in any order, white space between.
    for (;;) {
        if (i < n && (s[i] == '+' || s[i] == '-') && !signSeen && !paren) {
            signSeen = true;
            out.negative = s[i] == '-';
            ++i;
        } else if (i < n && s[i] == '(' && !signSeen && !paren) {
            paren = true;
            out.negative = true;
            ++i;
        } else if (i < n && s[i] == kCurrency && !currency) {
            currency = true;
            ++i;
        } else {
            break;
        }
        skipWhite();
    }
    bool anyDigit = false, point = false;
    for (; i < n; ++i) {
        char16_t c = s[i];
        if (c >= '0' && c <= '9') {
            out.digits.push_back(static_cast<char>(c));
            if (!point) ++out.pointAt;
            anyDigit = true;
        } else if (c == ',' && !point && anyDigit) {
            continue;  // group separator, integer part only
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!anyDigit) return false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        int32_t j = i + 1;
        bool expNegative = false;
        if (j < n && (s[j] == '+' || s[j] == '-')) expNegative = s[j++] == '-';
        if (j < n && s[j] >= '0' && s[j] <= '9') {
            int64_t e = 0;
            for (; j < n && s[j] >= '0' && s[j] <= '9'; ++j)
                if (e < 100000000) e = e * 10 + (s[j] - '0');
            out.exponent = expNegative ? -e : e;
            i = j;
        }
    }
    // Trailing currency sign, sign, closing parenthesis, white space.
    for (;;) {
        skipWhite();
        if (i < n && (s[i] == '+' || s[i] == '-') && !signSeen && !paren) {
            signSeen = true;
            out.negative = s[i] == '-';
            ++i;
        } else if (i < n && s[i] == ')' && paren) {
            paren = false;
            ++i;
        } else if (i < n && s[i] == kCurrency && !currency) {
            currency = true;
            ++i;
        } else {
            break;
        }
    }
    skipWhite();
    return i == n && !paren;
}

}  // namespace

bool ClassIsPrimitive(Class* k) {
    if (!k) return false;
    CorlibClasses& c = Corlib();
    return k == c.boolean || k == c.charClass || k == c.sbyte || k == c.byte || k == c.int16 || k == c.uint16 ||
           k == c.int32 || k == c.uint32 || k == c.int64 || k == c.uint64 || k == c.single || k == c.doubleClass ||
           k == c.intPtr || k == c.uintPtr;
}

bool ClassIsAssignableFrom(Class* to, Class* from) {
    if (!to || !from) return false;
    if (to == from) return true;
    if (ClassIsValueType(from) && !ClassIsValueType(to)) return ClassIsSubclassOf(from, to, true);
    if (ClassIsValueType(to)) return false;
    if (to == Corlib().object) return true;
    if (from->elementClass && to->elementClass)
        return IsReferenceClass(from->elementClass) && ClassIsAssignableFrom(to->elementClass, from->elementClass);
    return ClassIsSubclassOf(from, to, true);
}

Method* ClassGetMethodExact(Class* klass, const char* name, Class* const* parameters, int count, uint32_t flags) {
    if (!klass || !name) return nullptr;
    for (Method* m : klass->methods) {
        if (m->generic || m->name != name || static_cast<int>(m->params.size()) != count) continue;
        bool isStatic = (m->flags & kMethodStatic) != 0;
        if (!(flags & (isStatic ? kBindingStatic : kBindingInstance))) continue;
        bool isPublic = (m->flags & 0x7) == kMethodPublic;
        if (!(flags & (isPublic ? kBindingPublic : kBindingNonPublic))) continue;
        bool match = true;
        for (int i = 0; i < count && match; ++i)
            match = !m->params[i]->byRef && m->params[i]->klass == parameters[i];
        if (match) return m;
    }
    return nullptr;
}

Method* ClassGetConstructor(Class* klass, Class* const* parameters, int count) {
    return ClassGetMethodExact(klass, ".ctor", parameters, count, kBindingInstance | kBindingPublic);
}

char* ClassGetFullName(Class* klass) { return klass ? Duplicate(FullName(klass)) : nullptr; }

char* ClassGetAssemblyQualifiedName(Class* klass) {
    if (!klass) return nullptr;
    return Duplicate(FullName(klass) + ", " + (klass->image ? klass->image->assemblyName : "") + kAssemblySuffix);
}

Class* TypeGetTypeByName(const char* name) {
    if (!name || !*name || !IsInitialized()) return nullptr;
    std::string text(name);
    size_t comma = text.find(',');
    std::string typeName = Trim(text.substr(0, comma));
    Image* image = GetCorlib();
    if (comma != std::string::npos) {
        std::string rest = text.substr(comma + 1);
        std::string assembly = Trim(rest.substr(0, rest.find(',')));
        if (assembly.empty()) return nullptr;
        image = OpenImageByAssemblyName(assembly);
    }
    if (!image || typeName.empty()) return nullptr;
    return FindInImage(image, typeName);
}

bool ParseInt64Any(const char16_t* chars, int32_t length, int64_t* value) {
    *value = 0;
    NumberParts p;
    if (!chars || !SplitNumber(chars, length, p)) return false;
    int64_t integerDigits = p.pointAt + p.exponent;
    // Digits past the integer part must be zeros (a fraction does not round).
    for (size_t d = 0; d < p.digits.size(); ++d)
        if (static_cast<int64_t>(d) >= integerDigits && p.digits[d] != '0') return false;
    // Magnitude as unsigned, then the sign.
    unsigned __int128 m = 0;
    for (int64_t d = 0; d < integerDigits; ++d) {
        int digit = d < static_cast<int64_t>(p.digits.size()) ? p.digits[static_cast<size_t>(d)] - '0' : 0;
        m = m * 10 + static_cast<unsigned>(digit);
        if (m > (static_cast<unsigned __int128>(1) << 63)) return false;
    }
    if (!p.negative && m > static_cast<unsigned __int128>(INT64_MAX)) return false;
    *value = p.negative ? static_cast<int64_t>(-static_cast<__int128>(m)) : static_cast<int64_t>(m);
    return true;
}

bool ParseDoubleAny(const char16_t* chars, int32_t length, double* value) {
    *value = 0;
    NumberParts p;
    if (!chars || !SplitNumber(chars, length, p)) return false;
    std::string text = p.negative ? "-" : "";
    text += p.digits.substr(0, static_cast<size_t>(p.pointAt));
    if (p.pointAt == 0) text += "0";
    text += ".";
    text += p.digits.substr(static_cast<size_t>(p.pointAt));
    text += "0e";
    text += std::to_string(p.exponent);
    double d = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow fails, as the class library's Double.Parse does.
        // The magnitude decides which: digits before the point plus the exponent.
        size_t lead = p.digits.find_first_not_of('0');
        int64_t magnitude = lead == std::string::npos ? 0 : static_cast<int64_t>(p.pointAt) - static_cast<int64_t>(lead) + p.exponent;
        if (magnitude > 0) return false;
        d = p.negative ? -0.0 : 0.0;
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    *value = d;
    return true;
}

bool ParseHexUInt32(const char16_t* s, int32_t n, uint32_t* value) {
    *value = 0;
    int32_t i = 0;
    while (i < n && IsWhite(s[i])) ++i;
    uint64_t v = 0;
    int32_t digits = 0;
    for (; i < n; ++i, ++digits) {
        char16_t c = s[i];
        int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) break;
        v = v * 16 + static_cast<uint64_t>(d);
        if (v > UINT32_MAX) return false;
    }
    while (i < n && IsWhite(s[i])) ++i;
    if (digits == 0 || i != n) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

namespace detail {

Class* InflateErased(Class* definition, Class* const* arguments, int argumentCount, const ErasedInflateDesc& d) {
    if (!definition || !(definition->rtFlags & kRtGeneric)) return nullptr;
    RuntimeState& st = State();
    std::lock_guard<std::recursive_mutex> lock(st.metadataMutex);
    for (Class* made : definition->instances)
        if (std::equal(made->genericArguments.begin(), made->genericArguments.end(), arguments,
                       arguments + argumentCount))
            return made;
    Class* k = NewClass(definition->image, definition->nameSpace.c_str(), definition->name.c_str());
    k->genericDefinition = definition;
    k->flags = definition->flags;
    k->rtFlags |= kRtInflated;
    k->parent = d.parent ? d.parent : Corlib().object;
    k->instanceSize = d.instanceSize;
    k->factory = d.factory;
    k->genericArguments.assign(arguments, arguments + argumentCount);
    k->type.kind = k->byRefType.kind = kTypeGenericInst;
    definition->instances.push_back(k);
    ClassBuilder b(k);
    if (d.members) d.members(b);
    ComputeLayout(k);
    for (Method* m : k->methods) m->inflated = true;
    return k;
}

}  // namespace detail

}  // namespace script
