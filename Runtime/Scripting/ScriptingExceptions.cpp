// Scripting exceptions raised into managed code.
//
// Sections: message formatting / raisers / arrays / foreign threads / class
// and field tests.

#include "Runtime/Scripting/ScriptingExceptions.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Scripting/ScriptingManagerAccess.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "platform/scriptruntime/ScriptRuntime.h"

// ---------------------------------------------------------------------------
// Message formatting

namespace
{
// The length of the UTF-8 sequence a lead byte starts (1 for a stray
// continuation or an invalid byte: it is kept as it is).
size_t SequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// The largest length <= cut that does not end inside a UTF-8 sequence.
size_t CutAtCharacterBoundary(const char* text, size_t cut)
{
    size_t start = cut;
    // Back over at most three continuation bytes to the sequence's lead.
    for (int steps = 0; start > 0 && steps < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80; ++steps)
        --start;
    if (start == 0)
        return cut;
    size_t lead = start - 1;
    unsigned char c = static_cast<unsigned char>(text[lead]);
    if ((c & 0xC0) == 0x80 || c < 0x80)
        return cut; // no lead in reach, or plain ASCII: nothing is split
    return lead + SequenceLength(c) > cut ? lead : cut;
}
} // namespace

size_t FormatScriptingExceptionMessage(char (&buffer)[kScriptingExceptionMessageBufferSize], const char* format,
                                       va_list args)
{
    // A plain cut at 5119 bytes may split a character: keep whole UTF-8
    // characters only.
    int written = std::vsnprintf(buffer, sizeof buffer, format != nullptr ? format : "", args);
    if (written < 0)
    {
        buffer[0] = 0;
        return 0;
    }
    size_t length = size_t(written);
    if (length < sizeof buffer)
        return length;
    length = CutAtCharacterBoundary(buffer, sizeof buffer - 1);
    buffer[length] = 0;
    return length;
}

// ---------------------------------------------------------------------------
// Raisers

namespace
{
struct FormattedMessage
{
    char text[kScriptingExceptionMessageBufferSize];
};

[[noreturn]] void RaiseFromImage(ScriptingImagePtr image, const char* nameSpace, const char* className,
                                 const FormattedMessage& message)
{
    script::Exception* exception = script::ExceptionFromName(image, nameSpace, className, message.text);
    // Every class named here exists once the runtime has started and the
    // scripting manager has loaded its first image.
    assert(exception != nullptr && "exception class not found");
    if (exception == nullptr)
        exception = script::ExceptionFromName(script::GetCorlib(), "System", "Exception", message.text);
    script::Raise(exception);
}

// Formats (and ends the argument list) before raising: raising never returns.
#define ZZ_RAISE_FORMATTED(image, nameSpace, className)                                                                \
    FormattedMessage message;                                                                                          \
    va_list args;                                                                                                      \
    va_start(args, format);                                                                                            \
    FormatScriptingExceptionMessage(message.text, format, args);                                                       \
    va_end(args);                                                                                                      \
    RaiseFromImage(image, nameSpace, className, message)
} // namespace

void RaiseManagedExceptionV(const char* nameSpace, const char* className, const char* format, va_list args)
{
    FormattedMessage message;
    FormatScriptingExceptionMessage(message.text, format, args);
    RaiseFromImage(script::GetCorlib(), nameSpace, className, message);
}

void RaiseManagedException(const char* nameSpace, const char* className, const char* format, ...)
{
    ZZ_RAISE_FORMATTED(script::GetCorlib(), nameSpace, className);
}

void RaiseZazavException(const char* format, ...)
{
    ZZ_RAISE_FORMATTED(GetScriptingManagerFirstImage(), "ZazavEngine", "ZazavException");
}

void RaiseNullReferenceException(const char* format, ...)
{
    ZZ_RAISE_FORMATTED(script::GetCorlib(), "System", "NullReferenceException");
}

void RaiseArgumentException(const char* format, ...)
{
    ZZ_RAISE_FORMATTED(script::GetCorlib(), "System", "ArgumentException");
}

void RaiseInvalidOperationException(const char* format, ...)
{
    ZZ_RAISE_FORMATTED(script::GetCorlib(), "System", "InvalidOperationException");
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    ZZ_RAISE_FORMATTED(script::GetCorlib(), "System", "IndexOutOfRangeException");
}

void RaiseInvalidCastException(const char* format, ...)
{
    ZZ_RAISE_FORMATTED(script::GetCorlib(), "System", "InvalidCastException");
}

void RaiseNullExceptionObject(ScriptingObjectPtr)
{
    // An explicit empty message: the runtime's null-reference raiser would
    // give the class's standard text for "".
    script::Raise(script::ExceptionFromName(script::GetCorlib(), "System", "NullReferenceException", ""));
}

void RaiseArgumentNullException(const char* parameterName)
{
    script::Raise(script::ArgumentNullExceptionNew(parameterName));
}

// ---------------------------------------------------------------------------
// Arrays of 8-byte elements

namespace
{
constexpr int32_t kElementSize = 8;

void* ElementAddress(ScriptingArrayPtr array, int32_t index)
{
    return static_cast<char*>(array->Data()) + ptrdiff_t(index) * kElementSize;
}

void CheckIndex(ScriptingArrayPtr array, int32_t index)
{
    RequireNotNull(array);
    if (uint32_t(index) >= uint32_t(array->Length()))
        RaiseIndexOutOfRangeException("Index was outside the bounds of the array.");
}
} // namespace

ScriptingObjectPtr ScriptingArrayGetElement(ScriptingArrayPtr array, int32_t index)
{
    assert(array != nullptr && index >= 0 && index < array->Length() && "the binding bounds its loop");
    ScriptingObjectPtr value;
    std::memcpy(&value, ElementAddress(array, index), sizeof value);
    return value;
}

void ScriptingArraySetElement(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr value)
{
    assert(array != nullptr && index >= 0 && index < array->Length() && "the binding bounds its loop");
    std::memcpy(ElementAddress(array, index), &value, sizeof value);
}

void* ScriptingArrayElementPtr(ScriptingArrayPtr array, int32_t index)
{
    assert(array != nullptr && index >= 0 && index < array->Length() && "the binding bounds its loop");
    return ElementAddress(array, index);
}

ScriptingObjectPtr ScriptingArrayGetElementChecked(ScriptingArrayPtr array, int32_t index)
{
    CheckIndex(array, index);
    return ScriptingArrayGetElement(array, index);
}

void ScriptingArraySetElementChecked(ScriptingArrayPtr array, int32_t index, ScriptingObjectPtr value)
{
    CheckIndex(array, index);
    ScriptingArraySetElement(array, index, value);
}

void* ScriptingArrayElementPtrChecked(ScriptingArrayPtr array, int32_t index)
{
    CheckIndex(array, index);
    return ElementAddress(array, index);
}

// ---------------------------------------------------------------------------
// Foreign threads

namespace
{
constexpr int kAttachSlots = 4;

struct AttachSlot
{
    ThreadId thread = 0;
    ScriptingThreadPtr handle = nullptr;
    uint32_t count = 0; // 0: the slot is free
    // The runtime knew the thread already (the main thread, say): the last
    // detach must not take it out of the runtime.
    bool wasAttached = false;
};

struct AttachTable
{
    Mutex mutex;
    AttachSlot slots[kAttachSlots];
};

// Static storage, constructed at static initialisation and never destroyed:
// callbacks on foreign threads may still arrive during process exit.
AttachTable& Table()
{
    static AttachTable* table = new AttachTable;
    return *table;
}
[[maybe_unused]] AttachTable& g_EarlyTable = Table();
} // namespace

ScriptingThreadPtr AttachCurrentThread()
{
    AttachTable& table = Table();
    Mutex::AutoLock lock(table.mutex);
    const ThreadId self = GetCurrentThreadID();
    AttachSlot* free = nullptr;
    for (AttachSlot& slot : table.slots)
    {
        if (slot.count != 0 && slot.thread == self)
        {
            ++slot.count;
            return slot.handle;
        }
        if (slot.count == 0 && free == nullptr)
            free = &slot;
    }
    if (free == nullptr)
        return nullptr;
    ScriptingThreadPtr current = script::ThreadCurrent();
    ScriptingThreadPtr handle = current != nullptr ? current : script::ThreadAttach(script::DomainGet());
    if (handle == nullptr)
        return nullptr;
    free->thread = self;
    free->handle = handle;
    free->count = 1;
    free->wasAttached = current != nullptr;
    return handle;
}

bool DetachCurrentThread()
{
    AttachTable& table = Table();
    Mutex::AutoLock lock(table.mutex);
    const ThreadId self = GetCurrentThreadID();
    for (AttachSlot& slot : table.slots)
    {
        if (slot.count == 0 || slot.thread != self)
            continue;
        if (--slot.count == 0)
        {
            if (!slot.wasAttached)
                script::ThreadDetach(slot.handle);
            slot = AttachSlot();
        }
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Class and field tests

bool IsGenericList(ScriptingClassPtr klass)
{
    const char* name = script::ClassGetName(klass);
    return name != nullptr && std::strcmp(name, "List`1") == 0 && script::ClassGetImage(klass) == script::GetCorlib();
}

ScriptingFieldPtr GetGenericListStorageField(ScriptingClassPtr klass)
{
    if (!IsGenericList(klass) || script::ClassGetFieldCount(klass) < 2)
        return nullptr;
    return script::ClassGetField(klass, 1);
}

CoreString FormatUnsupportedEnumMessage(ScriptingFieldPtr field)
{
    char* typeName = script::TypeGetName(script::FieldGetType(field));
    const char* fieldName = script::FieldGetName(field);
    const char* className = script::ClassGetName(script::FieldGetParent(field));
    char text[1024];
    int n = std::snprintf(text, sizeof text, "Unsupported enum type '%s' used for field '%s' in class '%s'",
                          typeName != nullptr ? typeName : "", fieldName != nullptr ? fieldName : "",
                          className != nullptr ? className : "");
    std::free(typeName);
    return CoreString(text, n < 0 ? 0 : std::min(size_t(n), sizeof text - 1));
}
