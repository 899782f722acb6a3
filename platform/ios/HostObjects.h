#pragma once

// Records of the Foundation objects the shell uses, and the class registry.
// Objects are shared (std::shared_ptr, `id`); "is kind of class" is a
// dynamic cast. Classes are registered by name with a factory, so optional
// platform classes ("NSDataAsset", "ASIdentifierManager") can be looked up
// at run time and be absent. Optional protocol methods of the shell's
// objects are nullable members: "responds to selector" is "is set".
// Main thread only, except the immutable value objects.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class NSObject : public std::enable_shared_from_this<NSObject>
{
public:
    virtual ~NSObject() = default;
    virtual const char* ClassName() const { return "NSObject"; }
};

typedef std::shared_ptr<NSObject> id;

template <class T>
std::shared_ptr<T> As(const id& object)
{
    return std::dynamic_pointer_cast<T>(object);
}

class NSNull final : public NSObject
{
public:
    const char* ClassName() const override { return "NSNull"; }
    // The one null object.
    static id null();
};

class NSString final : public NSObject
{
public:
    explicit NSString(std::string text) : m_Text(std::move(text)) {}
    const char* ClassName() const override { return "NSString"; }
    // Null when `text` is null or not valid UTF-8.
    static std::shared_ptr<NSString> stringWithUTF8String(const char* text);
    const char* UTF8String() const { return m_Text.c_str(); }
    const std::string& str() const { return m_Text; }
    std::shared_ptr<NSString> stringByReplacingOccurrencesOfString(const std::string& target,
                                                                   const std::string& replacement) const;

private:
    std::string m_Text;
};

// A floating value as an integer of the given range: truncated toward zero,
// saturated at the ends, NaN as 0 (a plain cast of an out-of-range value is
// undefined).
int64_t SaturatedInteger(double value, int64_t low, int64_t high);

// A number keeps the type code of the value it was made from: one of
// "cCiIsSlLqQ" for integers, "f" and "d" for floating values.
class NSNumber final : public NSObject
{
public:
    const char* ClassName() const override { return "NSNumber"; }
    static std::shared_ptr<NSNumber> numberWithInteger(int64_t value) { return Make('q', value, double(value)); }
    static std::shared_ptr<NSNumber> numberWithInt(int32_t value) { return Make('i', value, double(value)); }
    static std::shared_ptr<NSNumber> numberWithBool(bool value) { return Make('c', value ? 1 : 0, value ? 1.0 : 0.0); }
    static std::shared_ptr<NSNumber> numberWithFloat(float value) { return Make('f', Whole(value), value); }
    static std::shared_ptr<NSNumber> numberWithDouble(double value) { return Make('d', Whole(value), value); }
    // Any code; integers take `integer`, "f" and "d" take `real`. Null for
    // an unknown code.
    static std::shared_ptr<NSNumber> numberWithCode(char code, int64_t integer, double real);

    // The one-character type encoding, as a C string.
    const char* objCType() const { return m_Code; }
    bool IsFloating() const { return m_Code[0] == 'f' || m_Code[0] == 'd'; }
    int32_t intValue() const;
    int64_t longLongValue() const;
    float floatValue() const { return IsFloating() ? float(m_Real) : float(m_Integer); }
    double doubleValue() const { return IsFloating() ? m_Real : double(m_Integer); }

private:
    static int64_t Whole(double value) { return SaturatedInteger(value, INT64_MIN, INT64_MAX); }
    static std::shared_ptr<NSNumber> Make(char code, int64_t integer, double real);
    char m_Code[2] = {'q', 0};
    int64_t m_Integer = 0;
    double m_Real = 0.0;
};

class NSData final : public NSObject
{
public:
    explicit NSData(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)) {}
    const char* ClassName() const override { return "NSData"; }
    uint64_t length() const { return m_Bytes.size(); }
    const uint8_t* bytes() const { return m_Bytes.data(); }
    // Copies [location, location + length); the range must lie inside.
    void getBytes(void* buffer, uint64_t location, uint64_t length) const;

private:
    std::vector<uint8_t> m_Bytes;
};

class NSURL final : public NSObject
{
public:
    explicit NSURL(std::string text) : m_Text(std::move(text)) {}
    const char* ClassName() const override { return "NSURL"; }
    const std::string& absoluteString() const { return m_Text; }

private:
    std::string m_Text;
};

class NSArray final : public NSObject
{
public:
    explicit NSArray(std::vector<id> items = {}) : m_Items(std::move(items)) {}
    const char* ClassName() const override { return "NSArray"; }
    size_t count() const { return m_Items.size(); }
    id objectAtIndex(size_t index) const { return index < m_Items.size() ? m_Items[index] : nullptr; }

private:
    std::vector<id> m_Items;
};

// Keys keep their insertion order.
class NSDictionary final : public NSObject
{
public:
    const char* ClassName() const override { return "NSDictionary"; }
    void setObject(const std::string& key, id value);
    id objectForKey(const std::string& key) const;
    size_t count() const { return m_Entries.size(); }
    std::shared_ptr<NSArray> allKeys() const;
    const std::vector<std::pair<std::string, id>>& entries() const { return m_Entries; }

private:
    std::vector<std::pair<std::string, id>> m_Entries;
};

// ---- class registry ----

typedef std::function<id()> HostClassFactory;

// Registers (or replaces) a class by name.
void RegisterHostClass(const std::string& name, HostClassFactory factory);
void UnregisterHostClass(const std::string& name);
// NSClassFromString: whether a class of that name exists.
bool HostClassExists(const std::string& name);
// A new instance of the named class; null when the class is absent.
id MakeHostObject(const std::string& name);
