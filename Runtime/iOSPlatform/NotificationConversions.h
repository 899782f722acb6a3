#pragma once

// Notification payloads between platform dictionaries and script
// dictionaries, both ways. To scripts: dictionaries become Hashtables,
// arrays ArrayLists, data an ArrayList of boxed Bytes, dates DateTimes,
// numbers boxed Boolean/Int32/Int64/Single/Double by their one-character
// type code (other codes are left out). From scripts: IDictionary, IList
// (a list whose first item is a Byte becomes data), String, DateTime and the
// five number types.
//
// A key that is not a string, a non-Byte element in a byte list, a value of
// another type or nesting deeper than 64 levels (a list or table holding
// itself) raises "Invalid key/value type." as ZazavException into the
// calling script: the conversion stops and nothing is stored. Main thread
// (or an attached thread); the results are fresh objects.

#include <memory>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "platform/ios/HostObjects.h"

// Ticks of the script date at the platform's reference date 2001-01-01.
constexpr int64_t kReferenceDateTicks = 631139040000000000LL;

// An absent dictionary gives an empty Hashtable.
ScriptingObjectPtr ConvertDictionaryToScript(const std::shared_ptr<NSDictionary>& dictionary);
// Null when the value converts to nothing (a number of another type code).
ScriptingObjectPtr ConvertValueToScript(const id& value);

// A null script dictionary gives an empty platform dictionary.
std::shared_ptr<NSDictionary> ConvertDictionaryFromScript(ScriptingObjectPtr dictionary);
// Null for a null value.
id ConvertValueFromScript(ScriptingObjectPtr value);
