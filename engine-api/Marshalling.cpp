/*
 * Builds the two error texts for record fields that cannot be marshalled and raises them as
 * marshal-directive errors; neither function returns.
 */
#include "engine-api/Marshalling.h"

#include <string>

#include "platform/scriptruntime/ScriptRuntime.h"

namespace engine_api
{
void RaiseReferenceFieldMarshal(const char* fieldName, const char* recordName)
{
    // Field "a" of record "R" gives "Cannot marshal field 'a' of type 'R': ..." with the fixed
    // reason appended.
    std::string text = std::string("Cannot marshal field '") + fieldName + "' of type '" + recordName +
                       "': Reference type field marshaling is not supported.";
    script::RaiseMarshalDirective(text.c_str());
}

void RaiseUnmarshallableField(const char* fieldName, const char* recordName)
{
    std::string text = std::string("Cannot marshal field '") + fieldName + "' of type '" + recordName + "'.";
    script::RaiseMarshalDirective(text.c_str());
}
} // namespace engine_api
