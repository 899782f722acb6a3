#pragma once

// The managed AsyncOperation family (AsyncOperation, AssetBundleCreateRequest,
// AssetBundleRequest, ResourceRequest): the engine operation's address in the
// object's first field, one reference held by the managed object.

#include "Runtime/Scripting/ScriptingTypes.h"

class AsyncOperation;

// A new object of the class holding the operation; it takes over the
// caller's reference (released at once when the class is missing: null).
ScriptingObjectPtr NewManagedAsyncOperation(ScriptingClassPtr klass, AsyncOperation* operation);
// The operation of a managed request; NullReferenceException "GetRef" when
// the object is null or holds none.
AsyncOperation& ManagedAsyncOperationOf(ScriptingObjectPtr managed);
