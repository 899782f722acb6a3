#include "Runtime/Serialize/ScalarConverters.h"

#include <cstring>
#include <type_traits>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"

// ---- registry ------------------------------------------------------------

namespace
{
struct ConversionEntry
{
    const char* stored;
    const char* requested;
    ConversionFunction* function;
};

// Created by the start-up records and destroyed by the cleanup records; a
// caller before start-up (a tool, a test) creates it on first use.
dynamic_array<ConversionEntry>* g_Conversions = nullptr;

dynamic_array<ConversionEntry>& Registry()
{
    if (g_Conversions == nullptr)
        g_Conversions = NewWithLabel<dynamic_array<ConversionEntry>>(kMemSerialization, kMemSerialization);
    return *g_Conversions;
}

void CreateConversionTable(void*)
{
    Registry();
}

void DestroyConversionTable(void*)
{
    if (g_Conversions != nullptr)
        DeleteObjectWithLabel(g_Conversions, kMemSerialization);
    g_Conversions = nullptr;
}

RegisterInitializeCleanup s_ConversionTable(&CreateConversionTable, &DestroyConversionTable, 0);

int CompareKey(const ConversionEntry& e, const char* stored, const char* requested)
{
    int c = std::strcmp(e.stored, stored);
    return c != 0 ? c : std::strcmp(e.requested, requested);
}

// First entry not less than the key.
size_t LowerBound(const char* stored, const char* requested)
{
    dynamic_array<ConversionEntry>& r = Registry();
    size_t lo = 0, hi = r.size();
    while (lo < hi)
    {
        size_t mid = (lo + hi) / 2;
        if (CompareKey(r[mid], stored, requested) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Registered classes by id; the registry's placeholder for unknown ids.
const void* LookUpRegisteredType(int32_t id)
{
    if (!TypeRegistry::IsInitialized())
        return nullptr;
    const TypeRecord* type = TypeRegistry::FindTypeByPersistentID(id);
    return type != nullptr ? type : TypeRegistry::FindOrCreateUnregisteredType(id);
}

PersistentTypeLookup gTypeLookup = &LookUpRegisteredType;
} // namespace

void RegisterConversion(const char* storedTypeName, const char* requestedTypeName, ConversionFunction* function)
{
    dynamic_array<ConversionEntry>& r = Registry();
    size_t at = LowerBound(storedTypeName, requestedTypeName);
    if (at < r.size() && CompareKey(r[at], storedTypeName, requestedTypeName) == 0)
        r[at].function = function;
    else
        r.insert(r.begin() + at, ConversionEntry{storedTypeName, requestedTypeName, function});
}

ConversionFunction* FindConversion(const char* storedTypeName, const char* requestedTypeName)
{
    dynamic_array<ConversionEntry>& r = Registry();
    size_t at = LowerBound(storedTypeName, requestedTypeName);
    if (at < r.size() && CompareKey(r[at], storedTypeName, requestedTypeName) == 0)
        return r[at].function;
    return nullptr;
}

void ClearConversions()
{
    if (g_Conversions != nullptr)
        g_Conversions->clear();
}

size_t GetConversionCount()
{
    return g_Conversions != nullptr ? g_Conversions->size() : 0;
}

bool ConversionTableExists()
{
    return g_Conversions != nullptr;
}

void SetPersistentTypeLookup(PersistentTypeLookup lookup)
{
    gTypeLookup = lookup != nullptr ? lookup : &LookUpRegisteredType;
}

// ---- converters ------------------------------------------------------------

namespace
{
// Reads the stored value of type S at the field's stored position.
template <class S>
S ReadStored(ConvertingReadTransfer& transfer)
{
    S value{};
    transfer.ReadAtCurrent(value); // reverses multi-byte values in files of the other byte order
    return value;
}

// Integer and bool conversions: C++'s integral conversions are exactly the
// table's rules (low bits, sign or zero extension by the stored type). A
// stored bool is one raw byte (read as UInt8) and zero-extended. Into a bool
// every value becomes 0 or 1, a stored bool too: a C++ bool cannot hold the
// stored 2 that a raw copy would keep.
template <class S, class D, bool kStoredBool = false>
bool ConvertInteger(void* data, ConvertingReadTransfer& transfer)
{
    S stored = ReadStored<S>(transfer);
    if constexpr (std::is_same_v<D, bool>)
    {
        uint8_t out = uint8_t(stored != 0);
        std::memcpy(data, &out, 1);
    }
    else
    {
        D value = D(stored);
        std::memcpy(data, &value, sizeof(D));
    }
    return true;
}

template <class S, class D>
bool ConvertFloat(void* data, ConvertingReadTransfer& transfer)
{
    S stored = ReadStored<S>(transfer);
    D value = D(stored); // round to nearest, ties to even
    std::memcpy(data, &value, sizeof(D));
    return true;
}

template <class S>
bool ConvertTypePointer(void* data, ConvertingReadTransfer& transfer)
{
    S stored = ReadStored<S>(transfer);
    const void* record = nullptr;
    bool none = std::is_same_v<S, int16_t> || std::is_same_v<S, uint16_t> ? uint16_t(stored) == 0xFFFF
                                                                          : uint32_t(stored) == 0xFFFFFFFFu;
    if (!none)
        record = gTypeLookup(int32_t(stored));
    std::memcpy(data, &record, sizeof(record));
    return true;
}

template <class S, bool kStoredBool = false>
void RegisterRow(const char* storedName)
{
    RegisterConversion(storedName, "UInt64", &ConvertInteger<S, uint64_t, kStoredBool>);
    RegisterConversion(storedName, "SInt64", &ConvertInteger<S, int64_t, kStoredBool>);
    RegisterConversion(storedName, "int", &ConvertInteger<S, int32_t, kStoredBool>);
    RegisterConversion(storedName, "unsigned int", &ConvertInteger<S, uint32_t, kStoredBool>);
    RegisterConversion(storedName, "UInt16", &ConvertInteger<S, uint16_t, kStoredBool>);
    RegisterConversion(storedName, "SInt16", &ConvertInteger<S, int16_t, kStoredBool>);
    RegisterConversion(storedName, "UInt8", &ConvertInteger<S, uint8_t, kStoredBool>);
    RegisterConversion(storedName, "SInt8", &ConvertInteger<S, int8_t, kStoredBool>);
    RegisterConversion(storedName, "bool", &ConvertInteger<S, bool, kStoredBool>);
}
} // namespace

void RegisterScalarConverters()
{
    RegisterConversion("float", "double", &ConvertFloat<float, double>);
    RegisterConversion("double", "float", &ConvertFloat<double, float>);
    RegisterConversion("int", "float", &ConvertFloat<int32_t, float>);
    RegisterRow<uint64_t>("UInt64");
    RegisterRow<int32_t>("int");
    RegisterRow<uint32_t>("unsigned int");
    RegisterRow<uint16_t>("UInt16");
    RegisterRow<int16_t>("SInt16");
    RegisterRow<uint8_t>("UInt8");
    RegisterRow<int8_t>("SInt8");
    RegisterRow<uint8_t, true>("bool");
    RegisterConversion("SInt16", "Type*", &ConvertTypePointer<int16_t>);
    RegisterConversion("UInt16", "Type*", &ConvertTypePointer<uint16_t>);
    RegisterConversion("int", "Type*", &ConvertTypePointer<int32_t>);
    RegisterConversion("unsigned int", "Type*", &ConvertTypePointer<uint32_t>);
}

void ClearScalarConverters()
{
    ClearConversions();
}
