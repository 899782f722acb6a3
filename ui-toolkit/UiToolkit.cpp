/*
 * Describes the toolkit's native classes to the script runtime, so that script code can find them
 * by name with their fields, methods, enums and attributes. RegisterToolkitClasses is the way in:
 * it declares the classes, fills in their members, then hangs a component menu attribute on the
 * classes named in kComponentMenus. The menu step looks classes up by name in the image, so it
 * depends on the first having run. ComponentMenuOf reads the same table directly and needs no
 * registration. ResetToolkitStatics stands apart and returns the toolkit's shared state to its
 * starting values.
 */
#include "ui-toolkit/UiToolkit.h"

#include "engine-api/Audio.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/RaycastHit.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "ui-toolkit/DepthEntry.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/RealTime.h"
#include "ui-toolkit/UIDebugOverlay.h"
#include "ui-toolkit/UIDragDrop.h"
#include "ui-toolkit/UIDragObject.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIPopupList.h"
#include "ui-toolkit/UIDrawCall.h"
#include "ui-toolkit/UIGeometry.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UICursor.h"
#include "ui-toolkit/UIStretch.h"
#include "ui-toolkit/UITable.h"
#include "ui-toolkit/ToolkitEvents.h"
#include "ui-toolkit/UIRect.h"
#include "ui-toolkit/UIRoot.h"
#include "ui-toolkit/UIScrollView.h"
#include "ui-toolkit/SpringMotion.h"
#include "ui-toolkit/UIGrid.h"
#include "ui-toolkit/UIInput.h"
#include "ui-toolkit/UITextList.h"
#include "ui-toolkit/UITooltip.h"
#include "ui-toolkit/UIProgressBar.h"
#include "ui-toolkit/UIWidget.h"
#include "ui-toolkit/TargetValueBinding.h"
#include "ui-toolkit/UIPlaySound.h"
#include "ui-toolkit/UIPlayTween.h"
#include "ui-toolkit/UISoundVolume.h"

#include <cstring>
#include <utility>

namespace zz::ui
{
namespace
{
// Flags for the private statics of RealTime, KiteDebug and KiteTools registered below.
constexpr uint32_t kPrivateStatic = script::kFieldPrivate | script::kFieldStatic;

// Registers the list type once per element type. Each line instantiates the C++ template
// separately and pairs it with its closed script name, so the template argument and the name in
// brackets have to change together. DepthEntry and the toolkit classes named here are declared
// before this is called.
void RegisterLists(script::ImageBuilder& image)
{
    using namespace ZazavEngine;
    // The open definition comes first and has no C++ type behind it; the `1 suffix means one type
    // parameter.
    image.Class("", "GrowableList`1").Generic();
    GrowableList<int32_t>::Register(image, "GrowableList`1[System.Int32]");
    GrowableList<float>::Register(image, "GrowableList`1[System.Single]");
    GrowableList<script::Object*>::Register(image, "GrowableList`1[System.Object]");
    GrowableList<Vector2>::Register(image, "GrowableList`1[ZazavEngine.Vector2]");
    GrowableList<Vector3>::Register(image, "GrowableList`1[ZazavEngine.Vector3]");
    GrowableList<Vector4>::Register(image, "GrowableList`1[ZazavEngine.Vector4]");
    GrowableList<Color>::Register(image, "GrowableList`1[ZazavEngine.Color]");
    GrowableList<Color32>::Register(image, "GrowableList`1[ZazavEngine.Color32]");
    GrowableList<DepthEntry>::Register(image, "GrowableList`1[DepthEntry]");
    GrowableList<UIDrawCall*>::Register(image, "GrowableList`1[UIDrawCall]");
    GrowableList<UIRoot*>::Register(image, "GrowableList`1[UIRoot]");
    GrowableList<UIRect*>::Register(image, "GrowableList`1[UIRect]");
    GrowableList<UIWidget*>::Register(image, "GrowableList`1[UIWidget]");
    GrowableList<UIPanel*>::Register(image, "GrowableList`1[UIPanel]");
}
} // namespace

// Puts shared state back to its starting values. The pointers assigned here are only let go, not
// destroyed, so the objects they named must be cleaned up by whoever owns them. Classes with more
// state than a pointer or two do it through their own reset functions.
void ResetToolkitStatics()
{
    // The script field mInst is registered on this same variable, so clearing it here also clears
    // what script code sees.
    RealTime::sharedInstance = nullptr;
    UIDebugOverlay::instance = nullptr;
    UIDebugOverlay::ResetForTests();
    KiteTools::ResetForTests();
    KiteTools::edgePoints = {};
    UIDrawCall::s_ActiveList = nullptr;
    UIDrawCall::s_InactiveList = nullptr;
    UIDrawCall::s_IndexCache = nullptr;
    UIRoot::ResetList();
    UIPanel::s_AllPanels = nullptr;
    // Minus one rather than zero, because a frame count starting at zero can match 0 but not -1.
    UIPanel::s_LastUpdateFrame = -1;
    UIRect::s_SidePoints = {};
    UILabel::ResetStatics();
    ResetToolkitEventStatics();
    UIDragDropRoot::dragRoot = nullptr;
    UIPlayTween::current = nullptr;
}

namespace
{
// Attribute makers take no context, so each menu gets its own.
template <size_t I> script::Object* MakeComponentMenu()
{
    // Allocation and construction are separate steps, so Construct must run before the attribute
    // is handed out. Each call makes a new object.
    auto* menu = script::New<ZazavEngine::ComponentMenuAttribute>();
    menu->Construct(script::StringNew(kComponentMenus[I].path));
    return menu;
}

template <size_t... I> void AddComponentMenus(script::Image* image, std::index_sequence<I...>)
{
    // An array can't have zero elements, so kComponentMenus needs at least one row for this to
    // compile.
    constexpr script::detail::AttributeMakerFn makers[] = {&MakeComponentMenu<I>...};
    script::Class* attribute = script::detail::ClassOfImpl<ZazavEngine::ComponentMenuAttribute>();
    for (size_t i = 0; i < sizeof...(I); ++i)
    {
        // The lookup uses the empty namespace. A row whose class isn't found is skipped without an
        // error, so a misspelt className shows up only as a missing menu.
        script::Class* klass = script::ClassFromName(image, "", kComponentMenus[i].className);
        if (klass && attribute)
            script::detail::AddAttributeMaker(klass, 0, nullptr, attribute, makers[i]);
    }
}
} // namespace

// Returns the menu path for an exact, case-sensitive class name, or null when the name is null or
// not in the table. If a name occurs twice, the first row wins.
const char* ComponentMenuOf(const char* className)
{
    // strcmp must not be given a null pointer.
    if (!className)
        return nullptr;
    for (const ComponentMenu& menu : kComponentMenus)
        if (std::strcmp(menu.className, className) == 0)
            return menu.path;
    return nullptr;
}

namespace
{
// Order matters throughout: a base is declared before the classes that name it as Parent, and
// builders are kept in locals so that members can be added once the types they mention exist.
void RegisterToolkitClassesOnly(script::ImageBuilder& image)
{
    image.ValueType<DepthEntry>("", "DepthEntry")
        .Field("depth", &DepthEntry::depth)
        .Field("hit", &DepthEntry::hit);
    // The strings are the names script code sees, while the member pointers say where the data
    // lives. A C++ member can be renamed freely, but changing its string changes the script side.
    // Both properties have only a getter, so scripts can't assign them.
    image.Class<RealTime>("", "RealTime")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("mRealTime", &RealTime::realTime, script::kFieldPrivate)
        .Field("mRealDelta", &RealTime::realDelta, script::kFieldPrivate)
        .Static("mInst", &RealTime::sharedInstance, kPrivateStatic)
        .Method("Update", &RealTime::Update, script::kMethodPrivate)
        .Property("time", &RealTime::get_time)
        .Property("deltaTime", &RealTime::get_deltaTime);
    image.Class<UIDebugOverlay>("", "KiteDebug")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Static("mInstance", &UIDebugOverlay::instance, kPrivateStatic)
        .Method("OnGUI", &UIDebugOverlay::OnGUI, script::kMethodPrivate);
    // Sealed together with abstract is how the script runtime's metadata marks a static class, one
    // that can be neither created nor derived from. Each obsolete attribute follows the method it
    // belongs to, so the two must be moved together.
    image.Class("", "KiteTools")
        .Sealed()
        .Abstract()
        .Static("mListener", &KiteTools::cachedListener, kPrivateStatic)
        .Static("mSides", &KiteTools::edgePoints, kPrivateStatic)
        .Method("EncodeColor", &KiteTools::EncodeColorObsolete)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(KiteTools::kEncodeColorObsolete); })
        .Method("ParseColor", &KiteTools::ParseColorObsolete)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(KiteTools::kParseColorObsolete); })
        .Method("StripSymbols", &KiteTools::StripSymbolsObsolete)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(KiteTools::kStripSymbolsObsolete); })
        .Method("IsActive", &KiteTools::IsActive)
        .Attribute<script::ObsoleteAttribute>([]() -> script::Object*
                                              { return script::ObsoleteAttribute::New(KiteTools::kIsActiveObsolete); });
    // The classes first, then the lists of them, then their members (which
    // name the lists).
    script::ClassBuilder rect = image.Class<UIRect>("", "UIRect").Parent<ZazavEngine::MonoBehaviour>().Abstract();
    // The slash marks a nested class: AnchorPoint inside UIRect.
    script::ClassBuilder anchor = image.Class<RectAnchor>("", "UIRect/AnchorPoint");
    script::ClassBuilder widget = image.Class<UIWidget>("", "UIWidget").Parent<UIRect>().Abstract();
    script::ClassBuilder panel = image.Class<UIPanel>("", "UIPanel").Parent<UIRect>();
    script::ClassBuilder texture = image.Class<UITexture>("", "UITexture").Parent<UIWidget>();
    script::ClassBuilder meshTexture = image.Class<UIMeshTexture>("", "UIMeshTexture").Parent<UIWidget>();
    script::ClassBuilder mirror =
        image.Class<WidgetTextureMirror>("", "WidgetTextureMirror").Parent<ZazavEngine::MonoBehaviour>();
    script::ClassBuilder scrollView =
        image.Class<UIScrollView>("", "UIScrollView").Parent<ZazavEngine::MonoBehaviour>();
    script::ClassBuilder sheet =
        image.Class<TextureSheetAnimation>("", "TextureSheetAnimation").Parent<ZazavEngine::MonoBehaviour>();
    script::ClassBuilder drawCall = image.Class<UIDrawCall>("", "UIDrawCall").Parent<ZazavEngine::MonoBehaviour>();
    script::ClassBuilder root = image.Class<UIRoot>("", "UIRoot").Parent<ZazavEngine::MonoBehaviour>();
    script::ClassBuilder camera =
        image.Class<UIOrthographicCamera>("", "UIOrthographicCamera").Parent<ZazavEngine::MonoBehaviour>();
    // Enum values are written out by hand here and below, so a change to a C++ enum has to be
    // repeated in its list.
    image.Enum<ScalingStyle>("", "UIRoot/Scaling")
        .Constant("Flexible", 0)
        .Constant("Constrained", 1)
        .Constant("ConstrainedOnMobiles", 2)
        .Constant("ConstrainedWide", 3);
    image.Enum<ClipMode>("", "UIDrawCall/Clipping")
        .Constant("None", 0)
        .Constant("TextureMask", 1)
        .Constant("SoftClip", 2)
        .Constant("SoftEdgeClip", 3)
        .Constant("ConstrainButDontClip", 4);
    image.Enum<ScrollAxis>("", "UIScrollView/Movement")
        .Constant("Horizontal", 0)
        .Constant("Vertical", 1)
        .Constant("Unrestricted", 2)
        .Constant("Custom", 3);
    image.Enum<DragBehaviour>("", "UIScrollView/DragEffect")
        .Constant("None", 0)
        .Constant("Momentum", 1)
        .Constant("MomentumAndSpring", 2);
    image.Enum<BarVisibility>("", "UIScrollView/ShowCondition")
        .Constant("Always", 0)
        .Constant("OnlyIfNeeded", 1)
        .Constant("WhenDragging", 2);
    image.Enum<QueuePolicy>("", "UIPanel/RenderQueue")
        .Constant("Automatic", 0)
        .Constant("StartAt", 1)
        .Constant("Explicit", 2);
    RegisterLists(image);
    UIGeometry::Register(image);
    // The values run row by row, three to a row: value / 3 gives the row from the top and value %
    // 3 the column from the left. BottomLeft is 6, so row 2, column 0; Center is 4, so row 1,
    // column 1.
    image.Enum<PivotPoint>("", "UIWidget/Pivot")
        .Constant("TopLeft", 0)
        .Constant("Top", 1)
        .Constant("TopRight", 2)
        .Constant("Left", 3)
        .Constant("Center", 4)
        .Constant("Right", 5)
        .Constant("BottomLeft", 6)
        .Constant("Bottom", 7)
        .Constant("BottomRight", 8);
    // Script names differ from the C++ ones and are tied by number: BasedOnWidth is WidthDrives
    // (1), BasedOnHeight is HeightDrives (2).
    image.Enum<AspectPolicy>("", "UIWidget/AspectRatioSource")
        .Constant("Free", 0)
        .Constant("BasedOnWidth", 1)
        .Constant("BasedOnHeight", 2);
    // Members are added base first: UIRect, then UIWidget, then the widgets built on it.
    UIRect::RegisterMembers(rect, anchor);
    UIWidget::RegisterMembers(widget);
    UITexture::RegisterMembers(texture);
    // Calls that take the image instead of a builder register classes that were not declared
    // above, so their place in this sequence is what decides which types already exist for them.
    RegisterSpriteClasses(image);
    UILabel::Register(image);
    UIMeshTexture::RegisterMembers(meshTexture);
    WidgetTextureMirror::RegisterMembers(mirror);
    UIPanel::Register(panel);
    UIDrawCall::Register(drawCall);
    UIRoot::Register(root, camera);
    UIStretch::Register(image);
    UITable::Register(image); // before the size tweens, which find tables
    UICursor::Register(image);
    RegisterToolkitEventClasses(image);
    UIPopupList::Register(image); // a widget container of the event classes
    RegisterBars(image);
    // Only the members wait until here; the class itself was declared near the top.
    UIScrollView::RegisterMembers(scrollView); // its bars are progress bars
    RegisterSprings(image);
    RegisterGridAndCentring(image);
    RegisterDragging(image); // after the scroll view, the springs and the grid
    RegisterInput(image);
    RegisterTextComponents(image);
    RegisterTooltipAndPager(image);
    // The sheet's finish callbacks are event delegates.
    TextureSheetAnimation::RegisterMembers(sheet);
    // The trigger players and the sound volume (after the tweens and bars).
    UIPlayTween::Register(image);
    UIPlaySound::Register(image);
    UISoundVolume::Register(image);
    TargetValueBinding::Register(image);
}
} // namespace

// Classes must come first, since a class not yet in the image would be passed over by the menu
// step.
void RegisterToolkitClasses(script::ImageBuilder& image)
{
    RegisterToolkitClassesOnly(image);
    // The sequence is sized from the table, so a new row in kComponentMenus is picked up without a
    // change here.
    AddComponentMenus(image.GetImage(), std::make_index_sequence<std::size(kComponentMenus)>{});
}
} // namespace zz::ui
