#pragma once

// The runtime started with the engine API and the UI library's images open,
// and the recording fakes of UIFakes.h behind the engine calls.

#include <string>

#include "engine-api/UI/UIImage.h"
#include "platform/scriptruntime/ScriptList.h"
#include "tests/engine-api/EngineApiFixture.h"
#include "tests/engine-api/UI/UIFakes.h"

namespace ui_test
{
class UITest : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        ZazavEngine::UI::AddUIImageRegistrar();
        EngineApiTest::SetUp();
        ui = script::AssemblyOpen(script::DomainGet(), ZazavEngine::UI::kUIImageFileName);
        ASSERT_NE(ui, nullptr);
        InstallFakes();
    }
    script::String* Str(const char* s) { return script::StringNew(s); }
    std::string Names(script::List<script::String*>* list)
    {
        std::string out;
        for (int32_t i = 0; i < list->get_Count(); ++i)
            out += engine_api_test::Utf8(list->get_Item(i));
        return out;
    }

    script::Image* ui = nullptr;
};
} // namespace ui_test
