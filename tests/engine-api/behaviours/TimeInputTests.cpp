// Time, Screen, Input and the on-screen keyboard: one call per property,
// the overloads' defaults, the touch array, the binding errors passed
// through, and the keyboard's argument record, finalizer and platforms.

#include "engine-api/Input.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/TouchScreenKeyboard.h"
#include "tests/engine-api/behaviours/BehaviourApiFixture.h"

using namespace behaviours_test;
using engine_api_test::ClassNameOf;
using engine_api_test::MessageOf;
using engine_api_test::Raised;
using ZazavEngine::Input;
using ZazavEngine::KeyCode;
using ZazavEngine::Screen;
using ZazavEngine::Time;
using ZazavEngine::TouchScreenKeyboard;
using ZazavEngine::TouchScreenKeyboardType;

namespace
{
using TimeInputTest = BehaviourApiTest;
}

// Drives the time, screen, input and keyboard wrappers against a fake binding that logs each call
// as text and gives preset answers. A typical step clears the log, makes a call and compares the
// joined log, so an extra, lost or reordered call fails the test. Answers such as the touch count
// or the platform are set through Script() beforehand. Other checks pin the field layout of
// records shared with native code, the exceptions raised by the binding and the keyboard's
// cleanup.
TEST_F(TimeInputTest, TimeAndScreenPropertiesAreOneCallEach)
{
    struct Case
    {
        // Every read is widened to double so that float and integer properties fit one table. The
        // expected fractions all end in .5, which binary floating point holds exactly, so plain
        // equality works.
        std::function<double()> read;
        const char* call;
        double value;
    } cases[] = {
        {[] { return Time::get_time(); }, "get_time", 1.5},
        {[] { return Time::get_deltaTime(); }, "get_deltaTime", 2.5},
        {[] { return Time::get_fixedTime(); }, "get_fixedTime", 3.5},
        {[] { return Time::get_unscaledTime(); }, "get_unscaledTime", 4.5},
        {[] { return Time::get_unscaledDeltaTime(); }, "get_unscaledDeltaTime", 5.5},
        {[] { return Time::get_fixedDeltaTime(); }, "get_fixedDeltaTime", 6.5},
        {[] { return Time::get_smoothDeltaTime(); }, "get_smoothDeltaTime", 7.5},
        {[] { return Time::get_timeScale(); }, "get_timeScale", 8.5},
        {[] { return Time::get_frameCount(); }, "get_frameCount", 9},
        {[] { return Time::get_renderedFrameCount(); }, "get_renderedFrameCount", 10},
        {[] { return Screen::get_width(); }, "get_width", 750},
        {[] { return Screen::get_height(); }, "get_height", 1334},
        {[] { return Screen::get_dpi(); }, "get_dpi", 326.5},
    };
    for (const Case& c : cases)
    {
        Calls().clear();
        EXPECT_EQ(c.read(), c.value) << c.call;
        EXPECT_EQ(Join(Calls()), c.call);
    }
    Calls().clear();
    Time::set_timeScale(0.25f);
    // The overload without a refresh rate sends 0 in its place, seen as the last number of the
    // first SetResolution entry; the next call sends its own 60.
    Screen::SetResolution(640, 480, true);
    Screen::SetResolution(640, 480, false, 60);
    Screen::set_autorotateToPortrait(true);
    Screen::set_autorotateToLandscapeRight(false);
    Screen::set_orientation(ZazavEngine::ScreenOrientation::LandscapeLeft);
    Screen::set_sleepTimeout(-1);
    EXPECT_EQ(Join(Calls()), "set_timeScale 0.25 | SetResolution 640 480 1 0 | SetResolution 640 480 0 60 | "
                             "set_autorotateToPortrait 1 | set_autorotateToLandscapeRight 0 | set_orientation 3 | "
                             "set_sleepTimeout -1");
    // Each read of the resolutions is the binding's new array.
    EXPECT_NE(Screen::get_resolutions().Get(), Screen::get_resolutions().Get());
}

TEST_F(TimeInputTest, KeyAndButtonQueriesPassTheirIntegersAndTheBindingsErrors)
{
    EXPECT_TRUE(Input::GetKey(KeyCode::Mouse0));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::None));
    // The highest code accepted: 569 passes here and 570 is refused in the table below. It needs
    // no named enumerator, since only the integer is passed on.
    EXPECT_FALSE(Input::GetKeyUp(static_cast<KeyCode>(569)));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Join(Calls()), "GetKeyInt 323 | GetKeyDownInt 0 | GetKeyUpInt 569 | GetMouseButton 0");
    // The key codes -1 and 570 lie just outside the accepted range of 0 to 569. GetTouch(0) fails
    // because the fake reports no touches until a test sets touchCount.
    struct Case
    {
        std::function<void()> call;
        const char* message;
    } errors[] = {
        {[] { Input::GetKey(static_cast<KeyCode>(570)); }, "Invalid KeyCode enum."},
        {[] { Input::GetKeyDown(static_cast<KeyCode>(-1)); }, "Invalid KeyCode enum."},
        {[] { Input::GetMouseButtonUp(7); }, "Invalid mouse button index."},
        {[] { Input::GetMouseButtonDown(-1); }, "Invalid mouse button index."},
        {[] { Input::GetTouch(0); }, "Index out of bounds."},
    };
    for (const Case& c : errors)
    {
        script::Object* e = Raised(c.call);
        EXPECT_EQ(ClassNameOf(e), "System.ArgumentException") << c.message;
        EXPECT_EQ(MessageOf(e), c.message);
    }
}

TEST_F(TimeInputTest, TouchesReadTheCountOnceIntoANewArray)
{
    // With no touches the result is an empty array rather than null, so callers can loop over it
    // without a check.
    script::ArrayOf<ZazavEngine::Touch> none = Input::get_touches();
    ASSERT_TRUE(none);
    EXPECT_EQ(none.Length(), 0);
    EXPECT_EQ(Join(Calls()), "get_touchCount");

    Script().touchCount = 2;
    Calls().clear();
    script::ArrayOf<ZazavEngine::Touch> touches = Input::get_touches();
    // The count is read once, before the loop, and the touches follow in index order. The text
    // "zeroed 1" records that each Touch was cleared before the binding filled it.
    EXPECT_EQ(Join(Calls()), "get_touchCount | GetTouch 0 zeroed 1 | GetTouch 1 zeroed 1");
    ASSERT_EQ(touches.Length(), 2);
    EXPECT_EQ(touches[1].get_fingerId(), 41);
    EXPECT_EQ(touches[1].get_position().x, 1.0f);
    EXPECT_EQ(touches[0].get_phase(), ZazavEngine::TouchPhase::Moved);
    EXPECT_EQ(touches[0].azimuthAngle, 0.25f);
    // Another read gives another array, so reading this property repeatedly inside a loop costs an
    // allocation each time.
    EXPECT_NE(Input::get_touches().Get(), touches.Get());

    // The record has the native layout's fourteen fields, in order.
    script::Class* touch = EngineClass("ZazavEngine", "Touch");
    ASSERT_EQ(script::ClassGetFieldCount(touch), 14);
    const char* names[] = {"fingerId", "position", "rawPosition", "deltaPosition", "deltaTime",
                           "tapCount", "phase", "type", "pressure", "maximumPossiblePressure",
                           "radius", "radiusVariance", "altitudeAngle", "azimuthAngle"};
    // Offsets within the value itself. The three vectors hold two floats each, hence the steps of
    // 8 from 4 to 12, 20 and 28; the other fields take 4 bytes. The last one starts at 64, which
    // gives the size of 68 with no padding.
    const uint32_t offsets[] = {0, 4, 12, 20, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64};
    for (int i = 0; i < 14; ++i)
    {
        script::Field* f = script::ClassGetField(touch, i);
        EXPECT_STREQ(script::FieldGetName(f), names[i]);
        // The runtime counts field offsets from the start of a boxed object, so the header size is
        // added here. The value size checked after the loop leaves the header out.
        EXPECT_EQ(script::FieldGetOffset(f), script::kObjectHeaderSize + offsets[i]) << names[i];
    }
    EXPECT_EQ(script::ClassGetValueSize(touch), 68u);
}

TEST_F(TimeInputTest, MousePositionFillsAZeroedVectorWhoseZStaysZero)
{
    ZazavEngine::Vector3 p = Input::get_mousePosition();
    // The zeros are the vector as the binding received it. The fake sets x and y, so z keeps the
    // value it was cleared to.
    EXPECT_EQ(Join(Calls()), "INTERNAL_get_mousePosition in 0 0 0");
    EXPECT_EQ(p.x, 5.0f);
    EXPECT_EQ(p.y, 6.0f);
    EXPECT_EQ(p.z, 0.0f);
}

TEST_F(TimeInputTest, KeyboardPassesFiveFlagFieldsAndTheShortOpensDefaults)
{
    script::Class* args = EngineClass("ZazavEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments");
    // Five unsigned 32-bit fields make 20 bytes: the keyboard type and four flags. The booleans
    // are therefore widened to a full word each.
    ASSERT_EQ(script::ClassGetFieldCount(args), 5);
    EXPECT_EQ(script::ClassGetValueSize(args), 20u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(script::TypeGetKind(script::FieldGetType(script::ClassGetField(args, i))), script::kTypeU4);

    // The log shows the type, then the four booleans as digits: true, false, true, true gives
    // 1011. The shorter overloads fill the missing flags with false, giving 1110 and 0100, and
    // send an empty placeholder.
    TouchScreenKeyboard* k = TouchScreenKeyboard::Open(Str("hi"), TouchScreenKeyboardType::EmailAddress, true, false,
                                                       true, true, Str("name"));
    TouchScreenKeyboard::Open(Str("a"), TouchScreenKeyboardType::Default, true, true, true);
    TouchScreenKeyboard::Open(Str("b"), TouchScreenKeyboardType::URL, false, true);
    EXPECT_EQ(Join(Calls()), "TouchScreenKeyboard_InternalConstructorHelper 7 1011 hi [name] | "
                             "TouchScreenKeyboard_InternalConstructorHelper 0 1110 a [] | "
                             "TouchScreenKeyboard_InternalConstructorHelper 3 0100 b []");
    EXPECT_NE(k->m_Ptr, nullptr);

    // selection: two zeroed locals, start then length.
    Calls().clear();
    ZazavEngine::IntRange selection = k->get_selection();
    EXPECT_EQ(Join(Calls()), "GetSelectionInternal in 0 0");
    EXPECT_EQ(selection.start, 3);
    EXPECT_EQ(selection.length, 4);
}

TEST_F(TimeInputTest, KeyboardFinalizerDestroysAndRaisesAfterTheBase)
{
    TouchScreenKeyboard* k = TouchScreenKeyboard::Open(Str(""), TouchScreenKeyboardType::Default, false, false);
    Calls().clear();
    // Called directly because the collector would otherwise decide when the finalizer runs.
    k->Finalize();
    EXPECT_EQ(Join(Calls()), "Destroy");
    EXPECT_EQ(k->m_Ptr, nullptr);

    // The pointer is already null after the first Finalize, yet Destroy is called again below: the
    // finalizer does not test the pointer before the call. The error raised there leaves Finalize
    // instead of being swallowed.
    Script().destroyRaises = true;
    Calls().clear();
    script::Object* e = Raised([&] { k->Finalize(); });
    EXPECT_EQ(MessageOf(e), "destroy failed");
    EXPECT_EQ(Join(Calls()), "Destroy");
}

TEST_F(TimeInputTest, KeyboardIsSupportedOnItsSixPlatforms)
{
    // The range reaches past the supported numbers on both sides, so the gaps between them and the
    // values beyond must read as unsupported too.
    for (int32_t platform = -1; platform < 40; ++platform)
    {
        Script().platform = platform;
        bool expected = platform == 8 || platform == 11 || platform == 23 || platform == 26 || platform == 30 ||
                        platform == 31;
        EXPECT_EQ(TouchScreenKeyboard::get_isSupported(), expected) << platform;
    }
}
