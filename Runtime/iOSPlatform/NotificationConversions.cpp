/*
 * Converts notification values between platform objects (NSDictionary, NSArray, NSString, NSData,
 * NSDate, NSNumber) and script objects, by copying, in both directions. The four functions at the
 * end are the entry points: each resolves the script classes afresh and starts at depth 0. Within
 * a direction, the value function and the dictionary function call each other, one level deeper
 * for each container entered. A value that converts to null is left out of its container, whereas
 * a value of an unsupported type raises a script exception that ends the whole conversion. Script
 * containers are read and filled by invoking their own methods, so the script runtime must be up.
 */
#include "Runtime/iOSPlatform/NotificationConversions.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "platform/ios/LocalNotifications.h"

namespace
{
// The one message for every refusal: an unsupported type, a key that is not a string, a byte list
// with another element in it, or too deep a nesting.
const char kInvalidType[] = "Invalid key/value type.";
// Nesting deeper than this is refused like a value of another type: a list
// or table that holds itself (directly or through another) would otherwise
// recurse until the stack runs out.
const int kMaxDepth = 64;

// The top-level value has depth 0 and an element has its container's depth plus one, so depth 64
// passes and 65 raises. Scalars count too: 64 lists inside one another occupy depths 0 to 63, and
// a number in the innermost sits at 64, the last depth accepted.
void CheckDepth(int depth)
{
    if (depth > kMaxDepth)
        RaiseZazavException(kInvalidType);
}

// The core library's classes the conversions test and make, resolved once
// per top-level conversion (the runtime may have been restarted between).
struct Classes
{
    Classes()
    {
        ScriptingImagePtr corlib = ScriptingGetCorlib();
        hashtable = ScriptingClassFromImage(corlib, "System.Collections", "Hashtable");
        arrayList = ScriptingClassFromImage(corlib, "System.Collections", "ArrayList");
        idictionary = ScriptingClassFromImage(corlib, "System.Collections", "IDictionary");
        ilist = ScriptingClassFromImage(corlib, "System.Collections", "IList");
        string = ScriptingClassFromImage(corlib, "System", "String");
        byte = ScriptingClassFromImage(corlib, "System", "Byte");
        boolean = ScriptingClassFromImage(corlib, "System", "Boolean");
        int32 = ScriptingClassFromImage(corlib, "System", "Int32");
        int64 = ScriptingClassFromImage(corlib, "System", "Int64");
        single = ScriptingClassFromImage(corlib, "System", "Single");
        doubleClass = ScriptingClassFromImage(corlib, "System", "Double");
        dateTime = ScriptingClassFromImage(corlib, "System", "DateTime");
        hashtableAdd = FindMethod(hashtable, "Add", 2, kSearchInstanceOnly);
        arrayListAdd = FindMethod(arrayList, "Add", 1, kSearchInstanceOnly);
        dateTimeCtor = nullptr;
        dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
        if (dateTime != nullptr)
            ScriptingClassGetMethods(dateTime, methods);
        // The constructor taking ticks is picked by its parameter type, because a lookup by name
        // and argument count could not tell it from another constructor with one argument. Without
        // a match, or without the class, dateTimeCtor stays null, which the date conversion tests
        // for.
        for (ScriptingMethodPtr m : methods)
            if (std::strcmp(ScriptingMethodGetName(m), ".ctor") == 0 && ScriptingMethodGetArgumentCount(m) == 1 &&
                ScriptingTypeGetKind(ScriptingMethodGetArgumentType(m, 0)) == 0x0A /* I8 */)
                dateTimeCtor = m;
    }
    ScriptingClassPtr hashtable, arrayList, idictionary, ilist, string, byte, boolean, int32, int64, single,
        doubleClass, dateTime;
    ScriptingMethodPtr hashtableAdd, arrayListAdd, dateTimeCtor;
};

// The method by its plain name, else by the explicit name of the generic
// interface ("System.Collections.Generic.IList`1.get_Item").
ScriptingMethodPtr FindListMethod(ScriptingClassPtr klass, const char* name, int argumentCount,
                                  const char* genericInterface)
{
    // The plain name wins. The fallback is for classes that implement the generic interface
    // explicitly, whose methods carry the interface's name as a prefix. Null when neither name is
    // found, which Call and CallWithInt accept.
    if (ScriptingMethodPtr m = FindMethod(klass, name, argumentCount, kSearchInstanceOnly))
        return m;
    const std::string explicitName = std::string(genericInterface) + "`1." + name;
    return FindMethod(klass, explicitName.c_str(), argumentCount, kSearchInstanceOnly);
}

// A missing method gives null instead of an invocation, so callers can pass a lookup's result
// straight in and treat "no such method" like "no result": a count becomes 0 and an enumeration
// loop ends.
ScriptingObjectPtr Call(ScriptingObjectPtr target, ScriptingMethodPtr method)
{
    if (method == nullptr)
        return nullptr;
    ScriptingInvocation call(target, method);
    return call.Invoke();
}

ScriptingObjectPtr CallWithInt(ScriptingObjectPtr target, ScriptingMethodPtr method, int32_t value)
{
    if (method == nullptr)
        return nullptr;
    ScriptingInvocation call(target, method);
    call.AddInt(value);
    return call.Invoke();
}

// Null objects and unresolved classes answer false, so the result of a call can be tested without
// a check of its own.
bool IsOfClass(ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    return object != nullptr && klass != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), klass);
}

// Copies the bytes of a boxed value without checking its class. T must have the size and meaning
// of the boxed type, so callers test the class first or rely on the return type of the method they
// invoked.
template <class T>
T Unboxed(ScriptingObjectPtr boxed)
{
    T value;
    std::memcpy(&value, ScriptingUnbox(boxed), sizeof value);
    return value;
}

ScriptingObjectPtr DictionaryToScript(const Classes& c, const std::shared_ptr<NSDictionary>& dictionary, int depth);

// Null means "leave this out": it comes back for numbers whose type code has no counterpart here.
// Dictionaries pass on the same depth, since the dictionary is itself the value at this level.
ScriptingObjectPtr ValueToScript(const Classes& c, const id& value, int depth)
{
    CheckDepth(depth);
    if (auto dictionary = As<NSDictionary>(value))
        return DictionaryToScript(c, dictionary, depth);
    if (auto array = As<NSArray>(value))
    {
        ScriptingObjectPtr list = ScriptingObjectNewAndConstruct(c.arrayList);
        // Elements that convert to null are skipped, so the list can be shorter than the array and
        // later elements move up: a number with type code "s" between two strings leaves a list of
        // two.
        for (size_t i = 0; i < array->count(); ++i)
            if (ScriptingObjectPtr element = ValueToScript(c, array->objectAtIndex(i), depth + 1))
            {
                ScriptingInvocation add(list, c.arrayListAdd);
                add.AddObject(element);
                add.Invoke();
            }
        return list;
    }
    if (auto text = As<NSString>(value))
        return reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(text->UTF8String()));
    // Data becomes a list of boxed Byte objects, one per byte. ValueFromScript recognises such a
    // list by its first element and turns it back into NSData; an empty one has no first element
    // and comes back as an empty NSArray.
    if (auto data = As<NSData>(value))
    {
        ScriptingObjectPtr list = ScriptingObjectNewAndConstruct(c.arrayList);
        for (uint64_t i = 0; i < data->length(); ++i)
        {
            ScriptingInvocation add(list, c.arrayListAdd);
            add.AddObject(ScriptingBox(c.byte, data->bytes() + i));
            add.Invoke();
        }
        return list;
    }
    if (auto date = As<NSDate>(value))
    {
        // A tick is 100 ns, hence 10,000,000 per second: a date 1.5 s after the reference date
        // gives 15,000,000 + kReferenceDateTicks. Fractions of a tick are cut toward zero, that
        // is, toward the reference date on either side of it.
        const int64_t ticks =
            int64_t(std::trunc(date->timeIntervalSinceReferenceDate() * 10000000.0)) + kReferenceDateTicks;
        // DateTime is a value type, so its constructor runs on raw memory that is boxed
        // afterwards. The buffer must be at least as large as the script's DateTime and starts
        // zeroed, so that without a constructor the box holds zero ticks.
        alignas(16) unsigned char storage[16] = {};
        if (c.dateTimeCtor != nullptr)
        {
            ScriptingInvocation ctor(static_cast<void*>(storage), c.dateTimeCtor);
            ctor.AddInt64(ticks);
            ctor.Invoke();
        }
        return ScriptingBox(c.dateTime, storage);
    }
    if (auto number = As<NSNumber>(value))
    {
        // The stored type code picks the script class, so an int and a double of equal value
        // arrive as Int32 and Double. Codes of other lengths or letters give null rather than an
        // exception.
        const char* code = number->objCType();
        if (std::strlen(code) != 1)
            return nullptr;
        switch (code[0])
        {
        // Code "c" is a signed char, which is also how NSNumber reports a BOOL. It is read as a
        // truth value: 0 gives false, and any other number, such as 5, gives true.
        case 'c': {
            const bool b = number->intValue() != 0;
            return ScriptingBox(c.boolean, &b);
        }
        case 'd': {
            const double d = number->doubleValue();
            return ScriptingBox(c.doubleClass, &d);
        }
        case 'f': {
            const float f = number->floatValue();
            return ScriptingBox(c.single, &f);
        }
        case 'i': {
            const int32_t i = number->intValue();
            return ScriptingBox(c.int32, &i);
        }
        case 'q': {
            const int64_t q = number->longLongValue();
            return ScriptingBox(c.int64, &q);
        }
        default:
            return nullptr;
        }
    }
    RaiseZazavException(kInvalidType);
}

ScriptingObjectPtr DictionaryToScript(const Classes& c, const std::shared_ptr<NSDictionary>& dictionary, int depth)
{
    CheckDepth(depth);
    ScriptingObjectPtr table = ScriptingObjectNewAndConstruct(c.hashtable);
    // A null dictionary gives an empty table, not null, so scripts can read the result without a
    // null test.
    if (dictionary == nullptr)
        return table;
    // Keys of the platform record are always strings; NSDictionary keeps them
    // as text, so the key test of the conversion cannot fail here.
    for (const auto& entry : dictionary->entries())
    {
        // An entry whose value has no script counterpart is dropped together with its key.
        ScriptingObjectPtr converted = ValueToScript(c, entry.second, depth + 1);
        if (converted == nullptr)
            continue;
        ScriptingInvocation add(table, c.hashtableAdd);
        add.AddString(entry.first.c_str());
        add.AddObject(converted);
        add.Invoke();
    }
    return table;
}

std::shared_ptr<NSDictionary> DictionaryFromScript(const Classes& c, ScriptingObjectPtr dictionary, int depth);

// Accepts any IDictionary or IList, not just the Hashtable and ArrayList made by the other
// direction. Null converts to null and is tested first, because the class of the object is read
// next.
id ValueFromScript(const Classes& c, ScriptingObjectPtr value, int depth)
{
    if (value == nullptr)
        return nullptr;
    CheckDepth(depth);
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    if (ScriptingClassIsSubclassOf(klass, c.idictionary))
        return DictionaryFromScript(c, value, depth);
    if (ScriptingClassIsSubclassOf(klass, c.ilist))
    {
        ScriptingMethodPtr getCount = FindListMethod(klass, "get_Count", 0, "System.Collections.Generic.ICollection");
        ScriptingMethodPtr getItem = FindListMethod(klass, "get_Item", 1, "System.Collections.Generic.IList");
        ScriptingMethodPtr getEnumerator =
            FindListMethod(klass, "GetEnumerator", 0, "System.Collections.Generic.IEnumerable");
        // The count decides whether there is a first element to test for Byte, and bounds the loop
        // by index; with an enumerator, the elements themselves come from the enumeration.
        ScriptingObjectPtr countBox = Call(value, getCount);
        const int32_t count = countBox != nullptr ? Unboxed<int32_t>(countBox) : 0;

        // The elements in enumeration order: through the enumerator when the
        // list has one, else by index (the runtime's lists enumerate so).
        std::vector<ScriptingObjectPtr> elements;
        if (getEnumerator != nullptr)
        {
            ScriptingObjectPtr enumerator = Call(value, getEnumerator);
            ScriptingClassPtr enumeratorClass = enumerator != nullptr ? ScriptingObjectGetClass(enumerator) : nullptr;
            ScriptingMethodPtr moveNext = FindMethod(enumeratorClass, "MoveNext", 0, kSearchInstanceOnly);
            ScriptingMethodPtr current = FindMethod(enumeratorClass, "get_Current", 0, kSearchInstanceOnly);
            ScriptingObjectPtr more;
            while (moveNext != nullptr && (more = Call(enumerator, moveNext)) != nullptr && Unboxed<bool>(more))
                elements.push_back(Call(enumerator, current));
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
                elements.push_back(CallWithInt(value, getItem, i));
        }

        // The first element decides: a Byte makes the whole list data, and every element must then
        // be a Byte, so {Byte 1, Int32 2} raises. The reverse order raises as well, since a Byte
        // has no conversion of its own below.
        if (count > 0 && IsOfClass(CallWithInt(value, getItem, 0), c.byte))
        {
            std::vector<uint8_t> bytes;
            bytes.reserve(size_t(count));
            for (ScriptingObjectPtr element : elements)
            {
                if (!IsOfClass(element, c.byte))
                    RaiseZazavException(kInvalidType);
                bytes.push_back(Unboxed<uint8_t>(element));
            }
            return std::make_shared<NSData>(std::move(bytes));
        }
        std::vector<id> items;
        // Null elements are dropped, so {1, null, 2} becomes an array of two and positions are not
        // preserved.
        for (ScriptingObjectPtr element : elements)
            if (id converted = ValueFromScript(c, element, depth + 1))
                items.push_back(converted);
        return std::make_shared<NSArray>(std::move(items));
    }
    if (ScriptingClassIsSubclassOf(klass, c.string))
        return std::make_shared<NSString>(
            std::string(ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(value)).c_str()));
    if (klass == c.dateTime)
    {
        // The time is brought to UTC before its ticks are read, because the platform date counts
        // from a fixed instant. Both methods belong to a value type and therefore get the address
        // inside the box, not the box. 15,000,000 ticks past kReferenceDateTicks become 1.5 s.
        ScriptingMethodPtr toUniversal = FindMethod(klass, "ToUniversalTime", 0, kSearchInstanceOnly);
        ScriptingMethodPtr getTicks = FindMethod(klass, "get_Ticks", 0, kSearchInstanceOnly);
        ScriptingInvocation universal(ScriptingUnbox(value), toUniversal);
        ScriptingObjectPtr utc = toUniversal != nullptr ? universal.Invoke() : nullptr;
        if (utc == nullptr)
            RaiseZazavException(kInvalidType);
        ScriptingInvocation ticksCall(ScriptingUnbox(utc), getTicks);
        ScriptingObjectPtr ticksBox = getTicks != nullptr ? ticksCall.Invoke() : nullptr;
        const int64_t ticks = ticksBox != nullptr ? Unboxed<int64_t>(ticksBox) : 0;
        return NSDate::dateWithTimeIntervalSinceReferenceDate(double(ticks - kReferenceDateTicks) / 10000000.0);
    }
    // Value types cannot be derived from, so comparing the class itself is enough here. An enum
    // has its own class and is refused even when it is stored as an Int32, as are other numeric
    // types such as Int16.
    if (klass == c.int32)
        return NSNumber::numberWithInt(Unboxed<int32_t>(value));
    if (klass == c.int64)
        return NSNumber::numberWithInteger(Unboxed<int64_t>(value));
    if (klass == c.single)
        return NSNumber::numberWithFloat(Unboxed<float>(value));
    if (klass == c.doubleClass)
        return NSNumber::numberWithDouble(Unboxed<double>(value));
    if (klass == c.boolean)
        return NSNumber::numberWithBool(Unboxed<bool>(value));
    RaiseZazavException(kInvalidType);
}

std::shared_ptr<NSDictionary> DictionaryFromScript(const Classes& c, ScriptingObjectPtr dictionary, int depth)
{
    CheckDepth(depth);
    auto result = std::make_shared<NSDictionary>();
    // Null gives an empty dictionary. So does an object without a GetEnumerator method, as the
    // entry point does not check that it was handed a dictionary.
    if (dictionary == nullptr)
        return result;
    ScriptingClassPtr klass = ScriptingObjectGetClass(dictionary);
    ScriptingObjectPtr enumerator = Call(dictionary, FindMethod(klass, "GetEnumerator", 0, kSearchInstanceOnly));
    if (enumerator == nullptr)
        return result;
    ScriptingClassPtr e = ScriptingObjectGetClass(enumerator);
    ScriptingMethodPtr moveNext = FindMethod(e, "MoveNext", 0, kSearchInstanceOnly);
    ScriptingMethodPtr getKey = FindMethod(e, "get_Key", 0, kSearchInstanceOnly);
    // The generic Dictionary's enumerator implements IDictionaryEnumerator explicitly, so its key
    // and value getters are found only under the interface's full name; Hashtable's enumerator has
    // the plain names.
    if (getKey == nullptr)
        getKey = FindMethod(e, "System.Collections.IDictionaryEnumerator.get_Key", 0, kSearchInstanceOnly);
    ScriptingMethodPtr getValue = FindMethod(e, "get_Value", 0, kSearchInstanceOnly);
    if (getValue == nullptr)
        getValue = FindMethod(e, "System.Collections.IDictionaryEnumerator.get_Value", 0, kSearchInstanceOnly);
    ScriptingObjectPtr more;
    while (moveNext != nullptr && (more = Call(enumerator, moveNext)) != nullptr && Unboxed<bool>(more))
    {
        ScriptingObjectPtr key = Call(enumerator, getKey);
        // A null key fails this test too, as does every key when no getter was found, so the
        // conversion raises instead of storing an entry without a name.
        if (!IsOfClass(key, c.string))
            RaiseZazavException(kInvalidType);
        const CoreString keyText = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(key));
        id converted = ValueFromScript(c, Call(enumerator, getValue), depth + 1);
        // A null value removes the entry: a table holding only "a" with null becomes an empty
        // dictionary.
        if (converted != nullptr)
            result->setObject(std::string(keyText.c_str(), keyText.size()), converted);
    }
    return result;
}
} // namespace

ScriptingObjectPtr ConvertDictionaryToScript(const std::shared_ptr<NSDictionary>& dictionary)
{
    const Classes c;
    return DictionaryToScript(c, dictionary, 0);
}

ScriptingObjectPtr ConvertValueToScript(const id& value)
{
    const Classes c;
    // Null is answered here because ValueToScript expects an object: a value that matches none of
    // its types ends in the exception.
    return value != nullptr ? ValueToScript(c, value, 0) : nullptr;
}

std::shared_ptr<NSDictionary> ConvertDictionaryFromScript(ScriptingObjectPtr dictionary)
{
    const Classes c;
    return DictionaryFromScript(c, dictionary, 0);
}

id ConvertValueFromScript(ScriptingObjectPtr value)
{
    const Classes c;
    return ValueFromScript(c, value, 0);
}
