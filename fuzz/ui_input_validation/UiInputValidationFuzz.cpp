// Typed or pasted text into an input field: the first bytes choose the
// validation mode, the character limit and the input type, the rest is raw
// UTF-16 (lone surrogates, controls, six-per-em spaces). The text goes in as
// a paste and character by character as typed; nothing may trap, and what
// the field keeps must obey its mode and its limit: digits with at most a
// leading minus (and one point for floats), letters and digits only, no
// capitals for user names, and for names no doubled or leading space and at
// most one apostrophe.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine-api/EngineApi.h"
#include "fuzz/ui_panel_live/FakePanelEngine.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/UIInput.h"
#include "ui-toolkit/UiToolkit.h"

using namespace zz::ui;

namespace
{
void RegisterFuzzImage(script::ImageBuilder& image)
{
    script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
    RegisterToolkitClasses(image);
}

struct Runtime
{
    std::vector<script::Rooted<script::Object>> keep;
    UIInput* input = nullptr;
    Runtime()
    {
        engine_api::AddEngineApiImageRegistrar();
        script::AddImageRegistrar("UiInputValidationFuzz.dll", &RegisterFuzzImage);
        const char* argv[] = {""};
        script::SetUnhandledExceptionPolicy(0);
        script::SetCommandLine(1, argv);
        script::SetConfigDirectory("/tmp/Managed");
        script::SetDataDirectory("/tmp/Managed");
        script::Initialize("AOT Root Domain");
        script::AssemblyOpen(script::DomainGet(), "UiInputValidationFuzz.dll");
        panel_fakes::InstallFakes();
        panel_fakes::g_Roots = &keep;
        auto* go = script::New<ZazavEngine::GameObject>();
        panel_fakes::Attach(go, "Field");
        input = static_cast<UIInput*>(panel_fakes::Add(panel_fakes::NodeOf(go), script::ClassOf<UIInput>()));
        input->Construct();
    }
    // The fake scene's nodes go with the runtime, at exit.
    ~Runtime()
    {
        for (panel_fakes::Node* n : panel_fakes::g_Nodes)
            delete n;
        panel_fakes::g_Nodes.clear();
    }
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
};

bool Digit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

bool Obeys(InputValidation mode, int32_t limit, const std::u16string& t)
{
    if (limit > 0 && t.size() > size_t(limit))
        return false;
    int points = 0, apostrophes = 0;
    for (size_t i = 0; i < t.size(); ++i)
    {
        const char16_t c = t[i];
        const bool lower = c >= u'a' && c <= u'z', upper = c >= u'A' && c <= u'Z';
        switch (mode)
        {
        case InputValidation::None:
            break;
        case InputValidation::Integer:
            if (!Digit(c) && !(c == u'-' && i == 0))
                return false;
            break;
        case InputValidation::Float:
            points += c == u'.';
            if ((!Digit(c) && !(c == u'-' && i == 0) && c != u'.') || points > 1)
                return false;
            break;
        case InputValidation::Alphanumeric:
            if (!Digit(c) && !lower && !upper)
                return false;
            break;
        case InputValidation::Username:
            if (!Digit(c) && !lower)
                return false;
            break;
        case InputValidation::Name:
            apostrophes += c == u'\'';
            if ((!lower && !upper && c != u' ' && c != u'\'') || apostrophes > 1)
                return false;
            if (c == u' ' && (i == 0 || t[i - 1] == u' ' || t[i - 1] == u'\''))
                return false;
            break;
        }
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Runtime runtime;
    if (size < 3)
        return 0;
    UIInput* input = runtime.input;
    const auto mode = static_cast<InputValidation>(data[0] % 6);
    const int32_t limit = int32_t(int8_t(data[1])); // negative means no limit
    input->validation = mode;
    input->characterLimit = limit;
    input->inputType = static_cast<InputKind>(data[2] % 3);
    std::u16string text;
    for (size_t i = 3; i + 1 < size; i += 2)
        text.push_back(char16_t(data[i] | (data[i + 1] << 8)));

    const std::u16string pasted = input->Validate(text);
    if (!Obeys(mode, limit, pasted))
        std::abort();
    // Typed one character at a time, each step through the value setter.
    input->SetValue(u"");
    std::u16string typed;
    for (char16_t c : text)
    {
        std::u16string next = typed;
        next.push_back(c);
        input->SetValue(next);
        typed = input->value();
        if (!Obeys(mode, limit, typed))
            std::abort();
    }
    // The validator is idempotent on what it kept.
    if (input->Validate(typed) != typed)
        std::abort();
    return 0;
}
