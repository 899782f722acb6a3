// Class-library services beyond objects and collections: composite
// formatting (String.Format), stack-trace objects, the domain's
// unhandled-exception event, checked delegate creation and attribute objects.
//
// Sections: formatting / stack traces / unhandled exceptions / delegates /
// attribute objects.
#pragma once

#include "platform/scriptruntime/ScriptRuntime.h"

namespace script {

// ---------------------------------------------------------------------------
// Formatting (invariant culture)

// System.String.Format(format, object[]): "{index[,alignment][:format]}"
// items, "{{" and "}}" for braces. A null item is empty. Numbers take the
// standard numeric formats C, D, E, F, G, N, P, R, X (with an optional
// precision) and custom ones of '0', '#', '.', ',', '%' and literals; other
// objects their ToString(String) when the class has one, else ToString().
// ArgumentNullException for a null format ("format") or array ("args");
// FormatException for a malformed item or an index beyond the array.
String* StringFormat(String* format, Array* args);
// One value as a format item shows it (format may be null).
String* FormatObject(Object* value, String* format);

// ---------------------------------------------------------------------------
// Stack traces

// The frames of a thread: every MethodInvoke pushes one for the method it
// runs; C++ code that implements managed methods may push its own with a
// location. file must outlive the scope (a literal).
class FrameScope {
public:
    explicit FrameScope(Method* method, const char* file = nullptr, int32_t line = 0);
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
};
int32_t FrameDepth();  // frames of the calling thread

// System.Diagnostics.StackFrame.
class StackFrame final : public Object {
public:
    Method* GetMethod() const { return m_Method; }
    String* GetFileName() const { return m_FileName; }
    int32_t GetFileLineNumber() const { return m_Line; }

    Method* m_Method = nullptr;
    String* m_FileName = nullptr;  // null without file information
    int32_t m_Line = 0;
};

// System.Diagnostics.StackTrace: the frames innermost first.
class StackTrace final : public Object {
public:
    int32_t get_FrameCount() const { return m_Frames.Length(); }
    // Null outside 0..FrameCount-1.
    StackFrame* GetFrame(int32_t index) const;

    ArrayOf<StackFrame*> m_Frames;
};

// The calling thread's frames, without the innermost skipFrames; file names
// and lines only with needFileInfo.
StackTrace* StackTraceNew(int32_t skipFrames, bool needFileInfo);
// The calling thread's frames as text, innermost first, one line each:
// "Namespace.Class:Method(Int32,String)"; empty outside managed code. An
// exception keeps this text of the place it was first raised.
String* StackTraceText();

// ---------------------------------------------------------------------------
// The domain's unhandled-exception event

// System.UnhandledExceptionEventArgs.
class UnhandledExceptionEventArgs final : public Object {
public:
    Object* get_ExceptionObject() const { return m_ExceptionObject; }
    bool get_IsTerminating() const { return m_IsTerminating; }

    Object* m_ExceptionObject = nullptr;  // any object: the runtime's event model allows non-exceptions
    bool m_IsTerminating = false;
};

// System.AppDomain: the object the event names as its sender.
class AppDomain final : public Object {
public:
    static AppDomain* get_CurrentDomain();
    // The event's add and remove: handler is a System.UnhandledExceptionEventHandler.
    void add_UnhandledException(Delegate* handler);
    void remove_UnhandledException(Delegate* handler);

    static inline Delegate* s_UnhandledException = nullptr;  // registered static: a root
    static inline AppDomain* s_Current = nullptr;
};

// For an exception that no managed handler caught: calls each subscriber in
// order with (current domain, event arguments). False when nobody subscribed.
// An exception raised by a subscriber ends the call and is stored in
// *handlerException.
bool DomainRaiseUnhandledException(Object* exceptionObject, bool isTerminating, Object** handlerException);

// ---------------------------------------------------------------------------
// Delegates

// Delegate.CreateDelegate(type, target, method): a delegate of delegateClass
// calling method on target (null for a static method). ArgumentNullException
// for a null class or method; ArgumentException "Error binding to target
// method." when the method does not fit the delegate's Invoke (parameter
// count and types, result, static or instance, the target's class).
Delegate* DelegateCreate(Class* delegateClass, Object* target, Method* method);

// ---------------------------------------------------------------------------
// Attribute objects

// New attribute objects of an owner, in declaration order (System.Object[]):
// made by their registered constructor with arguments, or by the class's
// parameterless constructor. Raises what a constructor raises.
Array* ClassGetAttributeObjects(Class* klass);
Array* FieldGetAttributeObjects(Field* field);
Array* MethodGetAttributeObjects(Method* method);
Array* PropertyGetAttributeObjects(Property* property);
// A class's attribute objects of attributeClass or a class derived from it
// (all with null), in declaration order; with inherit, those of the base
// classes follow, nearest base first. An array of attributeClass (else
// System.Attribute), empty when there are none; null for a null class.
Array* ClassGetCustomAttributes(Class* klass, Class* attributeClass, bool inherit);

}  // namespace script
