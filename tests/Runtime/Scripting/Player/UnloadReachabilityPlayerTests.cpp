// The unused-asset sweep with the script runtime running: what script code
// holds through a strong handle (directly or through the managed objects the
// handle reaches) or a static field is kept; the engine's own link to a
// wrapper and a weak handle keep nothing. The player boots in a forked child.

#include <gtest/gtest.h>

#include <string>

#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/TextAsset.h"
#include "engine-api/EngineApi.h"
#include "game/sample/SampleGame.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// A script class whose static field holds an engine object.
class AssetCache : public script::Object
{
public:
    static inline script::Object* s_Kept = nullptr;
};
void RegisterAssetCache(script::ImageBuilder& b)
{
    b.Class<AssetCache>("SampleGame", "AssetCache").Static("s_Kept", &AssetCache::s_Kept);
}

bool Loaded(int32_t id)
{
    return instance_id_map_detail::FindLive(id) != nullptr;
}

TEST(UnloadReachabilityPlayer, ScriptHeldAssetsSurviveTheSweepAndGoOnceReleased)
{
    ScratchFolder scratch;
    std::string folder = scratch.Path();
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;

    ChildResult r = RunInChild(
        [folder]
        {
            engine_api::AddEngineApiImageRegistrar();
            AddSampleGameImageRegistrar();
            script::AddImageRegistrar("ZazavEngine.dll", &RegisterAssetCache);
            std::string managed = AppendPathName(folder, "Managed");
            const char* argv[] = {""};
            CHILD_CHECK(InitializeScriptingRuntime(managed.c_str(), managed.c_str(), 1, argv));
            PlayerPreInitialize();
            CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), folder.c_str()));
            CHILD_CHECK(PlayerInitEngineGraphics());
            CHILD_CHECK(LoadFirstScene());
            CHILD_CHECK(GetUnloadUnusedAssetsScriptingHooks() != nullptr);

            // Assets made at run time that no engine object refers to; each
            // has its wrapper, so the engine's link to it exists.
            auto asset = [](const char* name)
            {
                Object* o = Object::CreateByType(TypeOf<TextAsset>(), 0, kMemBaseObject, kCreateObjectDefault);
                o->SetName(name);
                CHILD_CHECK(ScriptingWrapperFor(o) != nullptr);
                return o->GetInstanceID();
            };
            const int32_t pinned = asset("pinned");
            const int32_t unpinned = asset("unpinned");
            const int32_t inArray = asset("in an array");
            const int32_t inStatic = asset("in a static");
            const int32_t weakOnly = asset("weak only");
            const int32_t wrapperOnly = asset("wrapper only");

            script::GCHandle pinnedHandle =
                script::GCHandleNew(ScriptingWrapperFor(instance_id_map_detail::FindLive(pinned)), true);
            script::GCHandle unpinnedHandle =
                script::GCHandleNew(ScriptingWrapperFor(instance_id_map_detail::FindLive(unpinned)), false);
            script::Array* array = script::ArrayNew(GetCommonScriptingClasses().engineObject, 1);
            script::ArraySetReference(array, 0, ScriptingWrapperFor(instance_id_map_detail::FindLive(inArray)));
            script::GCHandle arrayHandle = script::GCHandleNew(array, false);
            AssetCache::s_Kept = ScriptingWrapperFor(instance_id_map_detail::FindLive(inStatic));
            script::GCHandle weakHandle =
                script::GCHandleNewWeak(ScriptingWrapperFor(instance_id_map_detail::FindLive(weakOnly)));

            CollectUnusedAssets(true);
            CHILD_CHECK(Loaded(pinned));
            CHILD_CHECK(Loaded(unpinned));
            CHILD_CHECK(Loaded(inArray));
            CHILD_CHECK(Loaded(inStatic));
            CHILD_CHECK(!Loaded(weakOnly));
            CHILD_CHECK(!Loaded(wrapperOnly));
            // The destroyed asset's wrapper reads as null to script code.
            script::Object* stale = script::GCHandleGetTarget(weakHandle);
            CHILD_CHECK(stale == nullptr || GetInstanceIDFromScriptingWrapper(stale) == 0);

            // A second sweep keeps them again: the walk's marks were cleared.
            CollectUnusedAssets(true);
            CHILD_CHECK(Loaded(pinned) && Loaded(unpinned) && Loaded(inArray) && Loaded(inStatic));

            // Released, they go.
            script::GCHandleFree(pinnedHandle);
            script::GCHandleFree(unpinnedHandle);
            script::GCHandleFree(arrayHandle);
            script::GCHandleFree(weakHandle);
            AssetCache::s_Kept = nullptr;
            CollectUnusedAssets(true);
            CHILD_CHECK(!Loaded(pinned));
            CHILD_CHECK(!Loaded(unpinned));
            CHILD_CHECK(!Loaded(inArray));
            CHILD_CHECK(!Loaded(inStatic));

            PlayerCleanup();
            CleanupScriptingRuntime();
            PlayerPostCleanup();
            return ChildLeakCheck();
        });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("UnloadUnusedAssets incorrect"), std::string::npos) << r.output;
}
} // namespace
