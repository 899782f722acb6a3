/*
 * Gives the layout tests a registered set of probe components, a fake scene and one shared log in
 * which the order of layout calls can be read. SetUp adds the image registrars before the base
 * fixture's SetUp runs, then installs the fakes and clears the log. A test builds rects, adds
 * groups or probes to them and marks or rebuilds a rect; the size, group and self probes append a
 * line per layout call, and Log() hands the lines over and empties the list. Queued() and
 * RunPass() read and run the registry's layout queue, which lets a test tell a pending request
 * from a finished layout.
 */
#pragma once

// The runtime with the UI image and the layout fakes; helpers that run the
// update registry's pass as the canvases' will-render event does.

#include <climits>
#include <string>
#include <vector>

#include "engine-api/Canvas.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/UI/CanvasUpdateRegistry.h"
#include "engine-api/UI/Graphic.h"
#include "engine-api/UI/LayoutGroup.h"
#include "engine-api/UI/LayoutInterfaces.h"
#include "engine-api/UI/UIImage.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/engine-api/EngineApiFixture.h"
#include "tests/engine-api/UI/Layout/LayoutFakes.h"

namespace layout_test
{
using namespace ZazavEngine;
using namespace ZazavEngine::UI;
using namespace layout_fakes;

// Shared by all probes, so the order of calls across different objects can be compared. SetUp and
// Log() both empty it.
inline std::vector<std::string> g_Log;

// A layout element with scripted sizes; records its input calculations.
class SizeProbe : public MonoBehaviour, public ILayoutElement
{
public:
    std::string name;
    // A negative size means the element has no opinion on it, so a fresh probe affects no query
    // until a test sets a value.
    float minW = -1, prefW = -1, flexW = -1, minH = -1, prefH = -1, flexH = -1;
    int32_t priority = 0;
    void CalculateLayoutInputHorizontal() override { g_Log.push_back("calcH " + name); }
    void CalculateLayoutInputVertical() override { g_Log.push_back("calcV " + name); }
    float get_minWidth() override { return minW; }
    float get_preferredWidth() override { return prefW; }
    float get_flexibleWidth() override { return flexW; }
    float get_minHeight() override { return minH; }
    float get_preferredHeight() override { return prefH; }
    float get_flexibleHeight() override { return flexH; }
    int32_t get_layoutPriority() override { return priority; }
};
// A controller of its children (a group) or of its own rect (self); both
// record their layout calls.
class GroupProbe : public MonoBehaviour, public ILayoutGroup, public ILayoutElement
{
public:
    std::string name;
    void SetLayoutHorizontal() override { g_Log.push_back("setH " + name); }
    void SetLayoutVertical() override { g_Log.push_back("setV " + name); }
    void CalculateLayoutInputHorizontal() override { g_Log.push_back("calcH " + name); }
    void CalculateLayoutInputVertical() override { g_Log.push_back("calcV " + name); }
    // Every size is -1, no opinion: a probe group contributes the order of its calls and no
    // numbers.
    float get_minWidth() override { return -1; }
    float get_preferredWidth() override { return -1; }
    float get_flexibleWidth() override { return -1; }
    float get_minHeight() override { return -1; }
    float get_preferredHeight() override { return -1; }
    float get_flexibleHeight() override { return -1; }
    int32_t get_layoutPriority() override { return 0; }
};
// Not an ILayoutElement, so it appears in the log with set calls alone, never with a calculation.
class SelfProbe : public MonoBehaviour, public ILayoutSelfController
{
public:
    std::string name;
    void SetLayoutHorizontal() override { g_Log.push_back("setH " + name); }
    void SetLayoutVertical() override { g_Log.push_back("setV " + name); }
};
// A drawable graphic with the base's behaviour.
class ProbeGraphic : public Graphic
{
};
// A plain component (never disabled) that may ignore layout.
class IgnorerProbe : public Component, public ILayoutIgnorer
{
public:
    bool ignore = true;
    bool get_ignoreLayout() override { return ignore; }
};

inline void RegisterLayoutProbes(script::ImageBuilder& b)
{
    // The probe classes name Graphic and the layout interfaces as parents, so the UI image is
    // opened before they are declared.
    script::AssemblyOpen(script::DomainGet(), kUIImageFileName);
    b.Class<SizeProbe>("LayoutTest", "SizeProbe").Parent<MonoBehaviour>().Implements<ILayoutElement>();
    b.Class<GroupProbe>("LayoutTest", "GroupProbe")
        .Parent<MonoBehaviour>()
        .Implements<ILayoutGroup>()
        .Implements<ILayoutElement>();
    b.Class<SelfProbe>("LayoutTest", "SelfProbe").Parent<MonoBehaviour>().Implements<ILayoutSelfController>();
    b.Class<ProbeGraphic>("LayoutTest", "ProbeGraphic").Parent<Graphic>();
    b.Class<IgnorerProbe>("LayoutTest", "IgnorerProbe").Parent<Component>().Implements<ILayoutIgnorer>();
}

class LayoutTest : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        // SetUp runs for every test but registrars must be added once per process; the static flag
        // keeps later tests from adding them again.
        static bool added = false;
        if (!added)
        {
            ZazavEngine::UI::AddUIImageRegistrar();
            script::AddImageRegistrar("LayoutTest.dll", &RegisterLayoutProbes);
            added = true;
        }
        EngineApiTest::SetUp();
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), kUIImageFileName), nullptr);
        ASSERT_NE(script::AssemblyOpen(script::DomainGet(), "LayoutTest.dll"), nullptr);
        // Must follow the base SetUp, since the fakes are installed into a started runtime. It
        // also drops the rects and flags the previous test left.
        InstallLayoutFakes();
        g_Log.clear();
    }
    // A group component, constructed as the engine constructs it.
    template <class G> G* AddGroup(RectTransform* rect)
    {
        // Add() only allocates and attaches the component. Construct() is run here so that the
        // group has its defaults, such as the padding object the tests write to.
        G* g = Add<G>(rect);
        g->Construct();
        return g;
    }
    template <class P> P* Probe(RectTransform* rect, const char* name)
    {
        P* p = Add<P>(rect);
        p->name = name;
        return p;
    }
    // Joins the calls made since the last Log() with ", " and clears them, so two checks in one
    // test don't see each other's calls. Store the result when it is needed twice.
    static std::string Log()
    {
        std::string out;
        for (const std::string& line : g_Log)
            out += (out.empty() ? "" : ", ") + line;
        g_Log.clear();
        return out;
    }
    static int32_t Queued() { return CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Count(); }
    static void RunPass() { CanvasUpdateRegistry::get_instance()->PerformUpdate(); }
};
} // namespace layout_test
