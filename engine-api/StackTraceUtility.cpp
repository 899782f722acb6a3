// The fixed texts below are this class's own; they are the same wherever a
// role recurs (the location opening and closing mark of frame formatting and
// of the clean-up, the line end of every trace).

#include "engine-api/StackTraceUtility.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngine
{
namespace
{
// Together these marks build a frame line such as "Game.Player:Hit(Int32, String) (at
// Assets/Player.cs:12)".
constexpr const char* kNamespaceSeparator = ".";
constexpr const char* kMemberSeparator = ":";
constexpr const char* kParameterOpening = "(";
constexpr const char* kParameterSeparator = ", ";
constexpr const char* kClosingMark = ")";
constexpr const char* kLocationOpening = " (at ";
constexpr const char* kLineEnd = "\n";
constexpr const char* kBackslashText = "\\";
constexpr const char* kSlashText = "/";

// Each prefix ends in a dot, so only whole name parts match: "System.Int32:Parse()" counts as a
// system line, "Systems.Foo:Bar()" does not.
constexpr const char* kSystemPrefixes[] = {
    "System.", "Mono.", "Microsoft.", "ZazavEngineInternal.", "ZazavEngine.Internal.", "ZazavEditor."};

// One rule for frames printed without a file and line. Type and namespace must both be equal to
// the frame's, and the method too unless it is null.
struct Exclusion
{
    const char* method; // null: any method
    const char* type;
    const char* nameSpace;
};
// Frames of the logging path itself get no location.
constexpr Exclusion kExclusions[] = {
    {nullptr, "Debug", "ZazavEngine"},
    {nullptr, "Logger", "ZazavEngine"},
    {nullptr, "DebugLogHandler", "ZazavEngine"},
    {nullptr, "Assert", "ZazavEngine.Assertions"},
    {"PrintException", "UnhandledExceptionHandler", "ZazavEngine"},
};

// Lines starting with this are dropped in both modes of PostprocessStacktrace, whereas the stop
// prefix below ends the output only when internal information is stripped.
constexpr const char* kSkipPrefix = "stacktrace:";
constexpr const char* kStopPrefix = "--- End of stack trace from previous location";
constexpr const char* kLocationCutMarker = " (at";
constexpr const char* kDropMarkers[] = {"(wrapper managed-to-native)", "(wrapper delegate-invoke)",
                                        "(wrapper runtime-invoke)"};
constexpr char kOpeningBracket = '[';
constexpr char kClosingBracket = ']';
// PostprocessStacktrace removes this prefix by a literal length of 3, and kFileMarker by a literal
// 5, so changing either text means changing those numbers too.
constexpr const char* kFramePrefix = "at ";
constexpr const char* kOffsetMarker = "[0x";
constexpr const char* kMissingFileSuffix = " in <filename unknown>:0";
constexpr const char* kFileMarker = "  in "; // what is left of "[0x...] in " once the offset is gone

constexpr const char* kNullException = "ExtractStringFromExceptionInternal called with null exception";
constexpr const char* kNotAnException =
    "ExtractStringFromExceptionInternal called with an object that is not an exception";
constexpr const char* kMessageSeparator = ": ";
constexpr const char* kRethrowPrefix = "Rethrow as ";

// Copies a script string into a std::string and frees the runtime's temporary buffer. Null becomes
// empty text, which lets callers treat a missing message, trace or folder as empty.
std::string Utf8(script::String* s)
{
    if (s == nullptr)
        return {};
    char* text = script::StringToCString(s);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}

script::String* Managed(const std::string& s)
{
    return script::StringNewLength(s.data(), s.size());
}

bool StartsWith(const std::string& s, const char* prefix)
{
    // Starting rfind at 0 allows a match only at the very beginning, so the rest of the string is
    // not searched.
    return s.rfind(prefix, 0) == 0;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to)
{
    // An empty search text matches at every position, so the loop below would never end; it raises
    // an ArgumentException instead.
    if (from.empty())
        script::RaiseArgument("String cannot be of zero length.", "oldValue");
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

std::string Trim(const std::string& s)
{
    const char* space = " \t\r\n\v\f";
    size_t begin = s.find_first_not_of(space);
    if (begin == std::string::npos)
        return {};
    return s.substr(begin, s.find_last_not_of(space) - begin + 1);
}

bool IsSystemLine(const std::string& line)
{
    for (const char* prefix : kSystemPrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}

// A parameter's type as its simple name: "Int32", "Vector3&", "String[]".
std::string SimpleTypeName(script::Type* type)
{
    char* full = script::TypeGetName(type);
    std::string name = full != nullptr ? full : "";
    std::free(full);
    // Dots after the first bracket or ampersand are ignored. For "System.String[]" the bracket is
    // at 13 and the last dot before it at 6, which leaves "String[]".
    size_t end = name.find_first_of("[&");
    size_t dot = name.rfind('.', end == std::string::npos ? std::string::npos : end);
    return dot == std::string::npos ? name : name.substr(dot + 1);
}

script::Method* OwnMethod(const char* name)
{
    // The -1 accepts any parameter count, so the name alone has to identify a method registered at
    // the end of this file.
    return script::ClassGetMethodFromName(script::ClassOf<StackTraceUtility>(), name, -1);
}

// The trace of this class's caller: the runtime's frames past the one of the
// calling method of this class. The runtime pushed that frame when the engine
// invoked the method by name; a C++ caller did not, so it is pushed here.
script::StackTrace* CallerTrace(const char* name)
{
    script::Method* self = OwnMethod(name);
    // Only the top frame's method is compared, so this probe is taken without file information;
    // the traces returned below ask for it.
    script::StackTrace* top = script::StackTraceNew(0, false);
    if (top->get_FrameCount() > 0 && top->GetFrame(0)->GetMethod() == self)
        return script::StackTraceNew(1, true);
    // With the frame pushed, skipping one frame gives the same result on both paths. The scope has
    // to stay open until the trace in the return statement has been captured.
    script::FrameScope own(self);
    return script::StackTraceNew(1, true);
}
} // namespace

// Stores the folder with forward slashes, the form both users compare against. It is later cut out
// as plain text, so its ending matters: "C:/proj/" turns "C:/proj/Assets/A.cs" into "Assets/A.cs",
// while "C:/proj" leaves "/Assets/A.cs".
void StackTraceUtility::SetProjectFolder(script::String* folder)
{
    if (folder == nullptr)
        script::RaiseNullReference("");
    std::string text = Utf8(folder);
    ReplaceAll(text, kBackslashText, kSlashText);
    projectFolder = Managed(text);
}

bool StackTraceUtility::IsSystemStacktraceType(script::Object* name)
{
    auto* text = static_cast<script::String*>(script::ObjectCastChecked(name, script::ClassOf<script::String>()));
    return IsSystemLine(Utf8(text));
}

script::String* StackTraceUtility::ExtractStackTrace()
{
    return ExtractFormattedStackTrace(CallerTrace("ExtractStackTrace"));
}

// Writes one line per frame, with parameter types by simple name and the location only where a
// file name is known and no exclusion applies. Frames without a method or class are skipped. A
// null trace raises a NullReferenceException.
script::String* StackTraceUtility::ExtractFormattedStackTrace(script::StackTrace* stackTrace)
{
    if (stackTrace == nullptr)
        script::RaiseNullReference("");
    std::string out;
    out.reserve(255);
    std::string folder = Utf8(projectFolder);
    for (int32_t i = 0; i < stackTrace->get_FrameCount(); ++i)
    {
        script::StackFrame* frame = stackTrace->GetFrame(i);
        script::Method* method = frame->GetMethod();
        script::Class* type = script::MethodGetClass(method);
        if (method == nullptr || type == nullptr)
            continue;
        std::string nameSpace = script::ClassGetNamespace(type);
        std::string typeName = script::ClassGetName(type);
        std::string methodName = script::MethodGetName(method);
        if (!nameSpace.empty())
            out += nameSpace + kNamespaceSeparator;
        out += typeName + kMemberSeparator + methodName + kParameterOpening;
        for (int p = 0; p < script::MethodGetArgumentCount(method); ++p)
        {
            if (p > 0)
                out += kParameterSeparator;
            out += SimpleTypeName(script::MethodGetArgumentType(method, p));
        }
        out += kClosingMark;

        // An excluded frame still gets its line; it only loses the location.
        bool excluded = false;
        for (const Exclusion& e : kExclusions)
            excluded |=
                typeName == e.type && nameSpace == e.nameSpace && (e.method == nullptr || methodName == e.method);
        script::String* file = frame->GetFileName();
        if (file != nullptr && !excluded)
        {
            std::string fileName = Utf8(file);
            // The prefix is compared on a copy with forward slashes but cut from the original. One
            // character replaces one, so the lengths agree, and the rest of the path keeps its own
            // separators.
            std::string slashed = fileName;
            ReplaceAll(slashed, kBackslashText, kSlashText);
            if (StartsWith(slashed, folder.c_str()))
                fileName = fileName.substr(folder.size());
            out += kLocationOpening + fileName + kMemberSeparator + std::to_string(frame->GetFileLineNumber()) +
                   kClosingMark;
        }
        out += kLineEnd;
    }
    return Managed(out);
}

// Cleans a raw trace line by line and rewrites its file references in the "(at file:line)" form.
// With stripEngineInternalInformation it also thins out system frames, drops fully bracketed lines
// and ends at the marker of an earlier trace. Null input gives an empty string.
script::String* StackTraceUtility::PostprocessStacktrace(script::String* oldString, bool stripEngineInternalInformation)
{
    if (oldString == nullptr)
        return script::StringNew("");
    std::string text = Utf8(oldString);
    std::vector<std::string> lines;
    // Splits at each line feed; Trim also removes the carriage return of a Windows line end. Text
    // ending in a line feed yields a last empty entry, which the loop below skips.
    for (size_t start = 0;;)
    {
        size_t end = text.find('\n', start);
        lines.push_back(Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::string out;
    out.reserve(text.size());
    std::string folder = Utf8(projectFolder);
    for (size_t j = 0; j < lines.size(); ++j)
    {
        std::string line = lines[j];
        if (line.empty() || line[0] == '\n' || StartsWith(line, kSkipPrefix))
            continue;
        if (stripEngineInternalInformation)
        {
            if (StartsWith(line, kStopPrefix))
                break;
            // The last entry has no successor to compare with, so it bypasses this block and keeps
            // its location.
            if (j + 1 < lines.size() && IsSystemLine(line))
            {
                // Of a run of system frames only the last stays, without its location.
                if (IsSystemLine(lines[j + 1]))
                    continue;
                // A system line starts with one of the prefixes, so the cut falls after the start
                // and the line stays non-empty for the front() and back() calls below.
                size_t cut = line.find(kLocationCutMarker);
                if (cut != std::string::npos)
                    line.resize(cut);
            }
        }
        // Runtime wrapper frames go in both modes, wherever in the line the marker stands.
        bool dropped = false;
        for (const char* marker : kDropMarkers)
            dropped |= line.find(marker) != std::string::npos;
        if (dropped)
            continue;
        if (stripEngineInternalInformation && line.front() == kOpeningBracket && line.back() == kClosingBracket)
            continue;
        if (StartsWith(line, kFramePrefix))
            line.erase(0, 3);
        // Removes the instruction offset with its brackets but not the spaces around it: "Foo.Bar
        // () [0x00001] in C:/proj/A.cs:12" becomes "Foo.Bar ()  in C:/proj/A.cs:12". That double
        // space is what kFileMarker looks for below.
        size_t offset = line.find(kOffsetMarker);
        if (offset != std::string::npos)
        {
            size_t close = line.find(kClosingBracket, offset);
            if (close != std::string::npos && close > offset)
                line.erase(offset, close - offset + 1);
        }
        // Has to run before the file marker search, or an unknown file would be turned into a
        // location.
        for (size_t at = line.find(kMissingFileSuffix); at != std::string::npos; at = line.find(kMissingFileSuffix))
            line.erase(at, std::char_traits<char>::length(kMissingFileSuffix));
        ReplaceAll(line, kBackslashText, kSlashText);
        // The path sits in the middle of the line, so the folder is removed wherever it occurs.
        // This needs the slash conversion above, since projectFolder holds forward slashes, and a
        // non-empty folder, since ReplaceAll raises on empty search text.
        ReplaceAll(line, folder, "");
        for (char& c : line)
            if (c == '\\')
                c = '/';
        // Continuing the example with folder "C:/proj/", "Foo.Bar ()  in A.cs:12" has the marker
        // at 10. The five characters are replaced by the location opening and the mark is closed
        // at the line's end, giving "Foo.Bar () (at A.cs:12)".
        size_t file = line.rfind(kFileMarker);
        if (file != std::string::npos)
        {
            line.erase(file, 5);
            line.insert(file, kLocationOpening);
            line += kClosingMark;
        }
        out += line + kLineEnd;
    }
    return Managed(out);
}

// Flattens an exception and its inner exceptions into one message and one trace. Both outputs are
// assigned only at the end, so they keep their old values if a check raises.
void StackTraceUtility::ExtractStringFromExceptionInternal(script::Object* exceptionObject, script::String*& message,
                                                           script::String*& stackTrace)
{
    if (exceptionObject == nullptr)
        script::RaiseArgument(kNullException, nullptr);
    script::Class* exceptionClass = script::ClassFromName(script::GetCorlib(), "System", "Exception");
    // The check accepts derived exception classes and must come before the static_cast, which
    // verifies nothing itself.
    if (!script::ObjectIsInstance(exceptionObject, exceptionClass))
        script::RaiseArgument(kNotAnException, nullptr);
    auto* current = static_cast<script::Exception*>(exceptionObject);
    std::string out;
    out.reserve(current->m_StackTrace != nullptr ? 2 * static_cast<size_t>(current->m_StackTrace->Length()) : 512);
    std::string messageText;
    std::string trace;
    // Walks from the outermost exception inwards, putting each trace in front of what is
    // collected. For B wrapping A the result is A's trace, "Rethrow as B: ...", then B's trace.
    for (; current != nullptr; current = current->m_InnerException)
    {
        std::string own = Utf8(current->m_StackTrace);
        trace = trace.empty() ? own : own + kLineEnd + trace;
        std::string thisMessage = script::ClassGetName(script::ObjectGetClass(current));
        std::string text = Utf8(current->m_Message);
        // A message that is blank after trimming adds no separator, leaving just the class name;
        // otherwise the untrimmed text is appended.
        if (!Trim(text).empty())
            thisMessage += kMessageSeparator + text;
        // Overwritten on every pass, so the message returned is that of the innermost exception.
        messageText = thisMessage;
        if (current->m_InnerException != nullptr)
            trace = kRethrowPrefix + thisMessage + kLineEnd + trace;
    }
    out += trace + kLineEnd;
    // Appends the stack of whoever called this method, below the exception's own frames.
    out += Utf8(ExtractFormattedStackTrace(CallerTrace("ExtractStringFromExceptionInternal")));
    message = Managed(messageText);
    stackTrace = Managed(out);
}

// The registered names matter inside this file as well: CallerTrace finds ExtractStackTrace and
// ExtractStringFromExceptionInternal by these strings, so a rename has to be made in both places.
void RegisterStackTraceUtility(script::ImageBuilder& image)
{
    using S = StackTraceUtility;
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    image.Class<StackTraceUtility>("ZazavEngine", "StackTraceUtility")
        .Sealed()
        .Static("projectFolder", &S::projectFolder, script::kFieldPrivate | script::kFieldStatic)
        .Method("SetProjectFolder", &S::SetProjectFolder, kStatic)
        .Method("ExtractStackTrace", &S::ExtractStackTrace, kStatic)
        .Method("IsSystemStacktraceType", &S::IsSystemStacktraceType, kStatic)
        .Method("ExtractFormattedStackTrace", &S::ExtractFormattedStackTrace, kStatic)
        .Method("PostprocessStacktrace", &S::PostprocessStacktrace, kStatic)
        .Method("ExtractStringFromExceptionInternal", &S::ExtractStringFromExceptionInternal, kStatic);
    // The class's static initialisation: registration runs before any caller.
    S::projectFolder = script::StringNew("");
}
} // namespace ZazavEngine
