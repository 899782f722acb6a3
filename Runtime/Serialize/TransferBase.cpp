/*
 * Holds the one process-wide reference resolver as a borrowed pointer, read and replaced without a
 * lock, and defines the interfaces' destructors.
 */
#include "Runtime/Serialize/TransferBase.h"

#include "Runtime/Serialize/RemapReferencesTransfer.h"

namespace
{
SerializedReferenceResolver* gResolver = nullptr;
}

SerializedReferenceResolver::~SerializedReferenceResolver() = default;
GenerateIDFunctor::~GenerateIDFunctor() = default;

void SetSerializedReferenceResolver(SerializedReferenceResolver* resolver)
{
    gResolver = resolver;
}

SerializedReferenceResolver* GetSerializedReferenceResolver()
{
    return gResolver;
}
