#pragma once
// One fake of the engine's material copy for every suite of the process: a
// binding holds from its first call on, so suites that count copies and
// suites that only need one share it. The copy is kept alive in the fake
// scene.
#include "engine-api/Material.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/game/FakeUnitScene.h"

namespace ui_test
{
struct MaterialCopyFake
{
    static inline int copies = 0;
    static void Create(ZazavEngine::Material* self, ZazavEngine::Material*)
    {
        ++copies;
        game_test::FakeUnitScene::Keep(self);
    }
    static void Install()
    {
        copies = 0;
        script::AddInternalCall(
            "ZazavEngine.Material::Internal_CreateWithMaterial(ZazavEngine.Material,ZazavEngine.Material)", &Create);
    }
};
} // namespace ui_test
