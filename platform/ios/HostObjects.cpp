/*
 * Implements the value objects and a name-to-factory table for creating objects at run time.
 * Values are checked or converted as they are built, so the getters mostly just read stored
 * fields. The table is shared by the four registry functions, and a class must be registered
 * before a lookup can find it.
 */
#include "platform/ios/HostObjects.h"

#include <cmath>
#include <cstring>
#include <map>

namespace
{
std::map<std::string, HostClassFactory>& Classes()
{
    // Built on first use, so static initializers elsewhere can register classes in any order;
    // never deleted, so it also outlives static destructors.
    static auto* classes = new std::map<std::string, HostClassFactory>();
    return *classes;
}

bool IsValidUTF8(const unsigned char* s)
{
    while (*s != 0)
    {
        int extra = *s < 0x80 ? 0 : (*s >> 5) == 6 ? 1 : (*s >> 4) == 14 ? 2 : (*s >> 3) == 30 ? 3 : -1;
        // Lead bytes 0xC0 and 0xC1 could only encode ASCII in two bytes, so they are refused.
        if (extra < 0 || (extra == 1 && *s < 0xC2))
            return false;
        ++s;
        // A string cut off mid-character stops here: its terminating zero is not a continuation
        // byte, so the scan never passes the end.
        for (int i = 0; i < extra; ++i, ++s)
            if ((*s & 0xC0) != 0x80)
                return false;
    }
    return true;
}
} // namespace

id NSNull::null()
{
    static id* one = new id(std::make_shared<NSNull>());
    return *one;
}

std::shared_ptr<NSString> NSString::stringWithUTF8String(const char* text)
{
    if (text == nullptr || !IsValidUTF8(reinterpret_cast<const unsigned char*>(text)))
        return nullptr;
    return std::make_shared<NSString>(text);
}

std::shared_ptr<NSString> NSString::stringByReplacingOccurrencesOfString(const std::string& target,
                                                                         const std::string& replacement) const
{
    // An empty target would match at the same position forever.
    if (target.empty())
        return std::make_shared<NSString>(m_Text);
    std::string out;
    size_t at = 0;
    // The search resumes after the hit in the source, so inserted text is not searched again:
    // replacing "aa" by "b" in "aaa" gives "ba".
    for (size_t hit; (hit = m_Text.find(target, at)) != std::string::npos; at = hit + target.size())
        out.append(m_Text, at, hit - at).append(replacement);
    out.append(m_Text, at, std::string::npos);
    return std::make_shared<NSString>(std::move(out));
}

std::shared_ptr<NSNumber> NSNumber::Make(char code, int64_t integer, double real)
{
    auto n = std::make_shared<NSNumber>();
    n->m_Code[0] = code;
    n->m_Integer = integer;
    n->m_Real = real;
    return n;
}

int64_t SaturatedInteger(double value, int64_t low, int64_t high)
{
    if (std::isnan(value))
        return 0;
    if (value <= double(low))
        return low;
    // double(INT64_MAX) rounds up to 2^63, which no int64 holds.
    if (value >= double(high))
        return high;
    return int64_t(value);
}

std::shared_ptr<NSNumber> NSNumber::numberWithCode(char code, int64_t integer, double real)
{
    // Rounding to float first keeps both stored forms equal: 16777217 is held as 16777216 in each.
    if (code == 'f')
        return Make(code, Whole(float(real)), float(real));
    if (code == 'd')
        return Make(code, Whole(real), real);
    // strchr also matches the terminating zero, so code 0 needs its own test.
    if (code == 0 || std::strchr("cCiIsSlLqQ", code) == nullptr)
        return nullptr;
    return Make(code, integer, double(integer));
}

int32_t NSNumber::intValue() const
{
    // Floating values saturate, so 3e9 gives 2147483647; integers are narrowed without saturation.
    return IsFloating() ? int32_t(SaturatedInteger(m_Real, INT32_MIN, INT32_MAX)) : int32_t(m_Integer);
}

int64_t NSNumber::longLongValue() const
{
    return IsFloating() ? Whole(m_Real) : m_Integer;
}

void NSData::getBytes(void* buffer, uint64_t location, uint64_t length) const
{
    // Subtracting after the location test avoids the wrap that location + length could have. With
    // 10 bytes, location 8 and length 3 fail (3 > 2) and the buffer stays untouched.
    if (length != 0 && location <= m_Bytes.size() && length <= m_Bytes.size() - location)
        std::memcpy(buffer, m_Bytes.data() + location, size_t(length));
}

void NSDictionary::setObject(const std::string& key, id value)
{
    for (auto& entry : m_Entries)
        if (entry.first == key)
        {
            entry.second = std::move(value);
            return;
        }
    m_Entries.emplace_back(key, std::move(value));
}

id NSDictionary::objectForKey(const std::string& key) const
{
    for (const auto& entry : m_Entries)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}

std::shared_ptr<NSArray> NSDictionary::allKeys() const
{
    std::vector<id> keys;
    for (const auto& entry : m_Entries)
        keys.push_back(std::make_shared<NSString>(entry.first));
    return std::make_shared<NSArray>(std::move(keys));
}

void RegisterHostClass(const std::string& name, HostClassFactory factory)
{
    Classes()[name] = std::move(factory);
}

void UnregisterHostClass(const std::string& name)
{
    Classes().erase(name);
}

bool HostClassExists(const std::string& name)
{
    return Classes().count(name) != 0;
}

id MakeHostObject(const std::string& name)
{
    auto it = Classes().find(name);
    // A class registered with an empty factory exists by name but yields null here.
    return it != Classes().end() && it->second ? it->second() : nullptr;
}
