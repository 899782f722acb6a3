#pragma once
// The boot's table pass. Until the patch flow runs it, a behaviour on a
// kept object of its own runs the download pass over the data folder's
// table files as a routine, one file a frame, and then calls what waits
// for the tables (the direct start's log-in). Main thread only.
#include <functional>
#include <string>

#include "engine-api/MonoBehaviour.h"
#include "platform/scriptruntime/ScriptCoroutine.h"

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
class TableBootBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kObjectName = "TableBoot";
    static constexpr const char* kFolder = "TableData";
    static constexpr const char* kSuffix = ".bytes";
    static constexpr const char* kUnfinishedWarning = "TableBoot: the table pass did not finish, the tables stay as they are";
    // "1" in this environment variable runs the boot's pass in bundle mode:
    // each file from its bundle in the data folder's "TableBundles".
    static constexpr const char* kBundleSwitch = "ZZ_TABLE_BUNDLES";
    // Frames a bundle pass may wait for its last answers after its last file.
    static constexpr int32_t kAnswerFrames = 600;

    // Starts the pass over <dataFolder>/TableData/ on a new object: false
    // when the tables are loaded already or a boot pass runs.
    static bool Begin(const std::string& dataFolder);
    // Runs fn now when no boot pass runs, else once it has ended (never
    // when the boot object is destroyed before).
    static void WhenLoaded(std::function<void()> fn);
    static bool Running();

    void Start();
    void OnDestroy();
    script::IEnumerator Routine();

private:
    static void Finish();
    bool finished = false;
};

// The boot behaviour in the game's image.
void RegisterTableClasses(script::ImageBuilder& image);

} // namespace zz::game
