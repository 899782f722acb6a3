// A fault that ends the session reaches the game's flow from every road:
// the match road's, the scene loader's, the preload's, the web API's and the
// socket's default handlers all report to the installed handler (the game's
// image installs GameMain.HandleSessionError); without one a report is a
// warning with the message.
#include <functional>
#include <string>
#include <vector>

#include "game/data/TextUtf.h"
#include "game/flow/SessionErrors.h"
#include "game/flow/match/MatchContext.h"
#include "game/flow/main/GameMain.h"
#include "game/flow/scenes/PreloadServices.h"
#include "game/flow/scenes/SceneLoader.h"
#include "game/network/socket/LinkEngine.h"
#include "game/network/web/ApiCall.h"
#include "tests/game/flow/FlowWorld.h"

namespace
{
using namespace zz::game;

// One report as the handler received it. Text is held by value, so it can be checked after the
// reporting call has returned.
struct Reported
{
    bool first;
    bool popup;
    std::string message;
    std::string detail; // "-" for none
};
// A global, because the handler is a plain function pointer and can carry no reference to the
// fixture.
std::vector<Reported> g_Reports;

void Record(bool first, bool popup, const std::string& message, const std::string* detail)
{
    // A null detail is stored as "-", which keeps it apart from a detail that is present but
    // empty.
    g_Reports.push_back({first, popup, message, detail != nullptr ? *detail : "-"});
}

class SessionErrorsTest : public flow_test::FlowWorld
{
protected:
    void SetUp() override
    {
        FlowWorld::SetUp();
        // The handler is shared by the whole process. It is saved before a test replaces it and
        // put back in TearDown, or later tests would report to Record.
        saved = SessionErrors::handler;
        g_Reports.clear();
    }
    void TearDown() override
    {
        SessionErrors::handler = saved;
        FlowWorld::TearDown();
    }
    SessionErrors::Handler saved = nullptr;
};

TEST_F(SessionErrorsTest, TheGamesImagePointsTheHandlerAtGameMain)
{
    // The saved value is compared because SetUp took it before any test body could change the
    // handler.
    EXPECT_EQ(saved, &GameMain::HandleSessionError);
}

TEST_F(SessionErrorsTest, EveryRoadsHandlerReachesTheFlow)
{
    SessionErrors::handler = &Record;
    // The web road's lambda captures this by reference and passes its address, so it must live
    // until the loop below has run.
    const Text detail = u"why";
    struct Road
    {
        const char* name;
        std::function<void()> fail;
        Reported expected;
    };
    // Each road fills in what its own signature lacks. The scene loader and the preload pass only
    // a message, which arrives with both flags true. The socket passes a code: 1 arrives as first
    // = true, 0 as first = false. UTF-16 texts arrive as narrow strings.
    const std::vector<Road> roads = {
        {"match road", [] { MatchRoadServices().HandleSessionError(true, false, "lost"); }, {true, false, "lost", "-"}},
        {"scene loader", [] { ISceneLoaderServices().HandleSessionError("no bundle"); }, {true, true, "no bundle", "-"}},
        {"preload", [] { IPreloadServices().HandleSessionError("timed out"); }, {true, true, "timed out", "-"}},
        {"web API", [&] { DefaultApiServices().HandleSessionError(false, true, u"network", &detail); },
         {false, true, "network", "why"}},
        {"socket", [] { EngineSessionServices().HandleSessionError(1, false, u"quit", nullptr); }, {true, false, "quit", "-"}},
        {"socket, code 0", [] { EngineSessionServices().HandleSessionError(0, true, u"ended", nullptr); },
         {false, true, "ended", "-"}},
    };
    for (const Road& road : roads)
    {
        g_Reports.clear();
        road.fail();
        // Exactly one report is required before the first is read; an empty list would make the
        // index below invalid.
        ASSERT_EQ(g_Reports.size(), 1u) << road.name;
        const Reported& r = g_Reports[0];
        EXPECT_EQ(r.first, road.expected.first) << road.name;
        EXPECT_EQ(r.popup, road.expected.popup) << road.name;
        EXPECT_EQ(r.message, road.expected.message) << road.name;
        EXPECT_EQ(r.detail, road.expected.detail) << road.name;
    }
}

TEST_F(SessionErrorsTest, WithoutAHandlerAReportIsAWarning)
{
    SessionErrors::handler = nullptr;
    // Earlier log entries are dropped so the count covers this report alone. The warning is the
    // bare message; the two flags leave no trace in it.
    game_test::Log().clear();
    SessionErrors::Report(true, true, "the link stalled");
    ASSERT_EQ(game_test::CountLog(2), 1);
    EXPECT_EQ(game_test::Log().back().text, "the link stalled");
}

} // namespace
