// The shell's on-screen keyboard through its C entry points and the host's
// scripted "key" events: opening, typing, Done and Cancel, hide-input, the
// keyboard's frame, rotation and the singleton rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/UI/Keyboard.h"
#include "Classes/ZazavAppController.h"
#include "platform/ios/DeviceInfo.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostApplication.h"

namespace
{
// Recorded assertion texts, oldest first. The function-local static outlives each test, so SetUp
// must clear it or one test would see the texts of another.
std::vector<std::string>& Assertions()
{
    static std::vector<std::string> list;
    return list;
}
// Installed as the assertion handler, so a failed assertion is recorded and the test can go on to
// compare its text. The other two arguments are dropped.
void RecordAssertion(const char* text, const char*, int)
{
    Assertions().push_back(text);
}

// Gives each test a fresh singleton, run loop, device profile and 375 by 667 view. All of these
// but the view are process-wide state, which is why TearDown resets them as well.
class KeyboardDelegateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetDeviceProfile(DeviceProfile());
        // The cached device information must go whenever the profile changes, or values read from
        // the earlier profile could linger.
        ResetDeviceInfoCache();
        HostRunLoop::main().Reset();
        KeyboardDelegate::DestroyForTests();
        view = std::make_shared<UIView>();
        view->frameSize = {375, 667};
        SetKeyboardRenderingView(view);
        SetAssertionHandler(&RecordAssertion);
        Assertions().clear();
        // SetTextReplacesTheTextOnEveryVersion overwrites these two globals, so their values are
        // kept here for TearDown to put back.
        savedIos70 = ios70OrLater;
        savedIos80 = ios80OrLater;
    }
    void TearDown() override
    {
        KeyboardDelegate::DestroyForTests();
        SetKeyboardRenderingView(nullptr);
        SetAssertionHandler(nullptr);
        HostRunLoop::main().Reset();
        SetDeviceProfile(DeviceProfile());
        ResetDeviceInfoCache();
        ios70OrLater = savedIos70;
        ios80OrLater = savedIos80;
    }

    // Delivers the scripted events at the next tick.
    void Events(const std::string& list)
    {
        // The count is read before the Tick below, so plus one names exactly the tick that call
        // runs. Any later number would leave the events pending.
        const uint64_t tick = HostRunLoop::main().TickCount() + 1;
        std::string json = "{\"events\": [";
        size_t start = 0;
        bool first = true;
        while (start < list.size())
        {
            size_t end = list.find(';', start);
            if (end == std::string::npos)
                end = list.size();
            if (!first)
                json += ',';
            json.append("{\"tick\": ")
                .append(std::to_string(tick))
                .append(", \"type\": \"key\", ")
                .append(list.substr(start, end - start))
                .append("}");
            first = false;
            // For the last piece, end equals the size, so start passes it and the loop stops.
            start = end + 1;
        }
        json += "]}";
        std::string error;
        // A fatal assertion returns from this helper only. If the scenario fails to load, the tick
        // is skipped but the calling test carries on.
        ASSERT_TRUE(HostRunLoop::main().LoadScenario(json, error)) << error;
        HostRunLoop::main().Tick();
    }
    void Tick() { HostRunLoop::main().Tick(); }

    // Goes through the same entry points as the shell: parameters first, which create the instance
    // if needed, then show, then one tick that places the editor. The returned reference is good
    // until DestroyForTests.
    KeyboardDelegate& Open(int type, bool multiline, const char* text = "ab", const char* placeholder = "name")
    {
        ShowKeyboardWithParams(type, true, multiline, false, false, text, placeholder);
        ShowKeyboard();
        Tick(); // the system keyboard's notices
        return *KeyboardDelegate::Existing();
    }

    std::shared_ptr<UIView> view;
    bool savedIos70 = false, savedIos80 = false;
};

TEST_F(KeyboardDelegateTest, SingleLineOpensAboveTheKeyboardAndEndsWithDone)
{
    ShowKeyboardWithParams(0, false, false, true, true, "ab", "name");
    KeyboardDelegate& k = *KeyboardDelegate::Existing();
    EXPECT_TRUE(IsKeyboardActive());
    EXPECT_FALSE(IsKeyboardDone());
    const auto& field = *k.editorTextField();
    EXPECT_EQ(field.traits.autocorrectionType, 1);
    EXPECT_EQ(field.traits.keyboardAppearance, 1);
    EXPECT_TRUE(field.traits.secureTextEntry);
    EXPECT_EQ(field.traits.autocapitalizationType, 2);
    EXPECT_EQ(field.placeholder, u"name");
    // The caret starts after the initial text: "ab" has two characters, so location 2 and length
    // 0.
    EXPECT_EQ(field.selectedRange(), (TextRange{2, 0}));
    EXPECT_EQ(k.currentEditView(), k.editorFieldToolbar());

    // Shown at the repaint, hidden until the keyboard's frame places it.
    ShowKeyboard();
    EXPECT_TRUE(field.isFirstResponder());
    ASSERT_EQ(view->subviews.size(), 1u);
    EXPECT_EQ(view->subviews[0], k.editorFieldToolbar());
    EXPECT_TRUE(k.editorFieldToolbar()->hidden);
    Tick();
    EXPECT_FALSE(k.editorFieldToolbar()->hidden);
    // The 216-point keyboard leaves its top at 451, and the 40-point toolbar sits on that, at 411.
    EXPECT_EQ(k.editorFieldToolbar()->frame, (KeyboardRect{0, 667 - 216 - 40, 375, 40}));
    EXPECT_EQ(field.frame.width, 375 - 154);
    // The reported area covers toolbar and keyboard together: 411 plus 256 reaches the bottom edge
    // at 667.
    EXPECT_EQ(k.queryArea(), (KeyboardRect{0, 667 - 216 - 40, 375, 216 + 40}));

    Events(R"("phase": "text", "text": "cd")");
    EXPECT_EQ(GetKeyboardText(), "abcd");
    // Emoji are refused, typed or pasted.
    Events(
        R"("phase": "text", "text": "x\ud83d\ude00";"phase": "text", "text": "\u00a9";"phase": "text", "text": "1\u20e3")");
    // The plain "x" and "1" are missing too, so an insertion containing an emoji is refused whole,
    // not filtered character by character.
    EXPECT_EQ(GetKeyboardText(), "abcd");
    // The escapes stay untouched in the raw string and are resolved when the JSON is read. The
    // text comes back as UTF-8, three bytes for each of these two characters.
    Events(R"("phase": "text", "text": "\u6f22\u5b57")");
    EXPECT_EQ(GetKeyboardText(), "abcd\xe6\xbc\xa2\xe5\xad\x97");
    // For a select event, x carries the location and y the length.
    Events(R"("phase": "select", "x": 1, "y": 2)");
    int location = -1, length = -1;
    GetKeyboardSelection(&location, &length);
    EXPECT_EQ(location, 1);
    EXPECT_EQ(length, 2);

    Events(R"("phase": "done")");
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_FALSE(IsKeyboardCanceled());
    EXPECT_FALSE(IsKeyboardActive()); // the will-hide notice: the toolbar is not first responder
    EXPECT_TRUE(view->subviews.empty());
    EXPECT_EQ(k.queryArea(), KeyboardRect{});
    EXPECT_EQ(GetKeyboardText(), "abcd\xe6\xbc\xa2\xe5\xad\x97");
    Tick();
    EXPECT_FALSE(IsKeyboardActive());
}

TEST_F(KeyboardDelegateTest, CancelAnswersTheInitialTextAndReturnEndsTheField)
{
    Open(0, false, "start");
    Events(R"("phase": "text", "text": " more")");
    EXPECT_EQ(GetKeyboardText(), "start more");
    Events(R"("phase": "cancel")");
    EXPECT_TRUE(IsKeyboardCanceled());
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_EQ(GetKeyboardText(), "start");

    // Opened again without HideKeyboard: the new request must clear the done and canceled flags
    // left by the one before.
    Open(0, false, "x");
    EXPECT_FALSE(IsKeyboardCanceled());
    EXPECT_FALSE(IsKeyboardDone());
    Events(R"("phase": "return")");
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_FALSE(IsKeyboardCanceled());
    EXPECT_EQ(GetKeyboardText(), "x");
}

TEST_F(KeyboardDelegateTest, MultilineEditorFollowsTheDensityAndKeepsFocusWhenTheSystemHides)
{
    bool sawHigh = false, sawLow = false;
    // The models must cover both densities, since the expected height is derived from the DPI. The
    // two flags checked after the loop prove that neither branch was missed.
    for (const char* model : {"iPhone7,2", "iPad2,1", "iPad3,4", "iPhone5,1", "iPad4,1"})
    {
        DeviceProfile profile;
        profile.model = model;
        SetDeviceProfile(profile);
        ResetDeviceInfoCache();
        // Destroyed after the profile change, so that the next Open builds its editor for the new
        // density.
        KeyboardDelegate::DestroyForTests();
        KeyboardDelegate& k = Open(1, true, "line");
        const double height = GetDeviceDPI() > 300.0f ? 75.0 : 100.0;
        (height == 75.0 ? sawHigh : sawLow) = true;
        // At height 75 the top is 376, at height 100 it is 351; either way the bottom meets the
        // keyboard at 451.
        EXPECT_EQ(k.editorTextView()->frame, (KeyboardRect{0, 667 - 216 - height, 375, height})) << model;
        EXPECT_EQ(k.editorTextView()->inputAccessoryView, k.editorViewToolbar());
        // In the multiline editor return inserts a newline, whereas in the single-line field it
        // ends the input.
        Events(R"("phase": "return";"phase": "text", "text": "two")");
        EXPECT_EQ(GetKeyboardText(), "line\ntwo");
        // The system hides its keyboard while the view keeps focus: still active.
        Events(R"("phase": "hide")");
        EXPECT_TRUE(IsKeyboardActive());
        EXPECT_TRUE(k.editorTextView()->hidden);
        HideKeyboard();
        Tick();
    }
    EXPECT_TRUE(sawHigh);
    EXPECT_TRUE(sawLow);
}

TEST_F(KeyboardDelegateTest, CapitalisationAndHideInputFollowTheKeyboardType)
{
    struct Case
    {
        int type;
        int64_t capitalization;
        bool inputHidden; // with hide-input requested
    };
    // Types 4, 5 and 6 keep their input field even when hiding is requested; types 3 and 7 turn
    // capitalisation off.
    const Case cases[] = {{0, 2, true},  {1, 2, true},  {2, 2, true},  {3, 0, true},
                          {4, 2, false}, {5, 2, false}, {6, 2, false}, {7, 0, true}};
    // Requested before any keyboard exists; the request must survive all the openings and closings
    // below.
    SetKeyboardInputHidden(true);
    for (const Case& c : cases)
    {
        KeyboardDelegate& k = Open(c.type, false);
        EXPECT_EQ(k.editorTextField()->traits.keyboardType, c.type);
        EXPECT_EQ(k.editorTextField()->traits.autocapitalizationType, c.capitalization) << c.type;
        EXPECT_EQ(k.inputHidden(), c.inputHidden) << c.type;
        EXPECT_EQ(k.editorFieldToolbar()->hidden, c.inputHidden) << c.type;
        EXPECT_EQ(k.editorTextField()->hidden, c.inputHidden) << c.type;
        EXPECT_EQ(k.editorTextField()->traits.returnKeyType, c.inputHidden ? 9 : 0) << c.type;
        HideKeyboard();
        Tick();
    }
    // An index outside the table is the default keyboard.
    KeyboardDelegate& k = Open(99, false);
    EXPECT_EQ(k.editorTextField()->traits.keyboardType, 0);

    // Shown again while active: applied at once.
    SetKeyboardInputHidden(false);
    EXPECT_FALSE(k.inputHidden());
    EXPECT_FALSE(k.editorFieldToolbar()->hidden);
}

TEST_F(KeyboardDelegateTest, FrameBelowTheViewActsAsHidingAndRotationsAreNotHiding)
{
    KeyboardDelegate& k = Open(0, false);
    Events(R"("phase": "frame", "x": 0, "y": 300)");
    // The toolbar follows the new keyboard top: 300 less its own 40 is 260.
    EXPECT_EQ(k.editorFieldToolbar()->frame.y, 260);
    EXPECT_TRUE(IsKeyboardActive());
    // A top of 667 equals the view's height, so no part of the keyboard is visible.
    Events(R"("phase": "frame", "x": 0, "y": 667)");
    EXPECT_FALSE(IsKeyboardActive());
    EXPECT_EQ(k.queryArea(), KeyboardRect{});
    EXPECT_TRUE(k.editorFieldToolbar()->hidden);
    HideKeyboard();
    Tick();

    KeyboardDelegate& again = Open(0, false);
    ASSERT_TRUE(IsKeyboardActive());
    KeyboardDelegate::StartReorientation();
    EXPECT_TRUE(again.rotating());
    // The same notice would end the input outside a rotation; between start and finish it must
    // leave the keyboard active and the toolbar shown.
    Events(R"("phase": "hide")");
    EXPECT_TRUE(IsKeyboardActive());
    EXPECT_FALSE(again.editorFieldToolbar()->hidden);
    KeyboardDelegate::FinishReorientation();
    EXPECT_FALSE(again.rotating());
}

TEST_F(KeyboardDelegateTest, ReopeningHidesTheOldKeyboardFirst)
{
    KeyboardDelegate& k = Open(0, false, "one");
    ASSERT_TRUE(k.editorTextField()->isFirstResponder());
    // No HideKeyboard comes first, so this call itself has to close the old field. The checks
    // below run without a tick, so everything must happen synchronously.
    ShowKeyboardWithParams(0, true, true, false, false, "two", "");
    // The old field resigned and left the view; the new request starts fresh.
    EXPECT_FALSE(k.editorTextField()->isFirstResponder());
    EXPECT_TRUE(view->subviews.empty());
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_TRUE(IsKeyboardActive());
    EXPECT_EQ(GetKeyboardText(), "two");
}

TEST_F(KeyboardDelegateTest, SetTextReplacesTheTextOnEveryVersion)
{
    // The two rounds differ only in ios80OrLater, with ios70OrLater true in both.
    for (bool ios7 : {false, true})
    {
        ios70OrLater = true;
        ios80OrLater = !ios7;
        Open(0, false, "old text");
        SetKeyboardText("new");
        EXPECT_EQ(GetKeyboardText(), "new");
        int location = -1, length = -1;
        GetKeyboardSelection(&location, &length);
        // The caret lands after the new text, at 3, rather than staying at 8, the end of "old
        // text".
        EXPECT_EQ(location, 3);
        EXPECT_EQ(length, 0);
        HideKeyboard();
        Tick();
    }
}

TEST_F(KeyboardDelegateTest, EntryPointsWithoutAKeyboardDoNothingAndTheSingletonHolds)
{
    ShowKeyboard();
    HideKeyboard();
    SetKeyboardInputHidden(true);
    EXPECT_FALSE(IsKeyboardActive() || IsKeyboardDone() || IsKeyboardCanceled());
    // Nonzero start values show that the getter writes zeros and does not just leave its outputs
    // alone.
    int location = 5, length = 5;
    GetKeyboardSelection(&location, &length);
    EXPECT_EQ(location, 0);
    EXPECT_EQ(length, 0);
    // None of the calls above may create the instance as a side effect.
    EXPECT_EQ(KeyboardDelegate::Existing(), nullptr);

    KeyboardDelegate::Initialize();
    ASSERT_NE(KeyboardDelegate::Existing(), nullptr);
    EXPECT_TRUE(Assertions().empty());
    EXPECT_FALSE(KeyboardDelegate::Existing()->canGetSelection());
    // The first Initialize was silent; this repeat and the second object's init below each record
    // one assertion, in that order.
    KeyboardDelegate::Initialize();
    auto second = std::make_shared<KeyboardDelegate>();
    second->init();
    EXPECT_EQ(Assertions(), (std::vector<std::string>{"[KeyboardDelegate Initialize] called after creating keyboard",
                                                      "You can have only one instance of KeyboardDelegate"}));
    // The entry points keep the first instance; the text getter creates none twice.
    KeyboardDelegate* first = KeyboardDelegate::Existing();
    EXPECT_EQ(GetKeyboardText(), "");
    EXPECT_EQ(KeyboardDelegate::Instance(), first);
}
} // namespace
