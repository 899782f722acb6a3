// Arbitrary bytes as a redirect location, a response's header text and an
// escaped URL text: the URI reference parser, RFC 3986 resolution, the
// managed header parser and the URL transcoder must hold their invariants.
#include <cstdint>
#include <cstring>
#include <string>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/EngineApi.h"
#include "engine-api/WWW.h"
#include "platform/scriptruntime/ScriptText.h"

namespace
{
bool HasDotSegment(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string segment = path.substr(start, end - start);
        if (segment == "." || segment == "..")
            return true;
        start = end + 1;
    }
    return false;
}

void CheckUri(const std::string& text)
{
    script::UriReference reference;
    const char* error = nullptr;
    if (!script::ParseUriReference(text, reference, &error))
        return;
    // Recomposing is stable: the parts parse back to themselves.
    script::UriReference again;
    if (!script::ParseUriReference(reference.Recompose(), again, &error) || again.Recompose() != reference.Recompose())
        __builtin_trap();
    script::UriReference base;
    script::ParseUriReference("http://a/b/c/d;p?q", base, &error);
    const script::UriReference target = script::ResolveUriReference(base, reference);
    if (!target.hasScheme || HasDotSegment(target.path))
        __builtin_trap();
}

void CheckManaged(const uint8_t* data, size_t size)
{
    script::Encoding* utf8 = script::Encoding::get_UTF8();
    script::String* text = utf8->Decode(data, size);
    ZazavEngine::HeaderDictionary* headers = ZazavEngine::WWW::ParseHeaders(text);
    for (auto entry : *headers)
        for (script::String* s : {entry.key, entry.value})
            for (int32_t i = 0; i < s->Length(); ++i)
                if (s->Chars()[i] == u'\r' || s->Chars()[i] == u'\n')
                    __builtin_trap();
    auto bytes = script::ArrayOf<uint8_t>::New(int32_t(size));
    if (size > 0)
        std::memcpy(bytes.Data(), data, size);
    auto back = ZazavEngine::WebTranscoder::Decode(ZazavEngine::WebTranscoder::UrlEncode(bytes), '%', '+');
    if (back.Length() != bytes.Length() || (size > 0 && std::memcmp(back.Data(), data, size) != 0))
        __builtin_trap();
    ZazavEngine::WWW::UnescapeURL(script::Encoding::get_ASCII()->Decode(data, size));
    try
    {
        ZazavEngineInternal::WebRequestUtils::RedirectTo(script::StringNew("http://h/a/b"), text);
    }
    catch (const script::ManagedException&)
    {
        // format errors are the expected answer to most inputs
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = [] {
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        // Opening the engine image registers its classes, and with them the
        // static tables the transcoder fills: unregistered, a collection frees them.
        return InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv) &&
               script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName) != nullptr;
    }();
    if (!started)
        return 0;
    CheckUri(std::string(reinterpret_cast<const char*>(data), size));
    CheckManaged(data, size);
    static int runs = 0;
    if (++runs % 256 == 0)
        script::Collect(); // between inputs no managed reference is held
    return 0;
}
