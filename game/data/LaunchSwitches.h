#pragma once
// Nine switches other parts consult before optional work (extra character
// visuals, effect playback, a renderer adjustment, plain ability names, the
// unit visuals' state, a meta-screen step), and a small readable section of
// three flags and a text. Main thread only.
#include "game/data/DataNode.h"

namespace zz::game {

class LaunchSwitches {
public:
    // The same key names a switch among the launch options and in the tree.
    static constexpr const char16_t* switch7Key = u"plainAbilityNames";
    static constexpr const char16_t* switch8Key = u"skipUnitVisualState";
    static constexpr const char16_t* switch9Key = u"metaScreenStep";

    bool get_Switch1() const { return switch1; }
    void set_Switch1(bool value) { switch1 = value; }
    bool get_Switch2() const { return switch2; }
    void set_Switch2(bool value) { switch2 = value; }
    bool get_Switch3() const { return switch3; }
    void set_Switch3(bool value) { switch3 = value; }
    bool get_Switch4() const { return switch4; }
    void set_Switch4(bool value) { switch4 = value; }
    bool get_Switch5() const { return switch5; }
    void set_Switch5(bool value) { switch5 = value; }
    bool get_Switch6() const { return switch6; }
    void set_Switch6(bool value) { switch6 = value; }
    bool get_Switch7() const { return switch7; }
    void set_Switch7(bool value) { switch7 = value; }
    bool get_Switch8() const { return switch8; }
    void set_Switch8(bool value) { switch8 = value; }
    bool get_Switch9() const { return switch9; }
    void set_Switch9(bool value) { switch9 = value; }

    // Switches 1-6 on; 7-9 from the launch options (defaults false, false, true).
    void ResetFromLaunchOptions();
    // Switches 7-9 from the node (absent: false, false, true); a null node
    // changes nothing.
    void FromNode(DataNode* node);

private:
    bool switch1 = true, switch2 = true, switch3 = true, switch4 = true, switch5 = true, switch6 = true;
    bool switch7 = false, switch8 = false, switch9 = true;
};

class FlagTextSection {
public:
    static constexpr const char16_t* flagAKey = u"flagA";
    static constexpr const char16_t* flagBKey = u"flagB";
    static constexpr const char16_t* flagCKey = u"flagC";
    static constexpr const char16_t* textKey = u"text";

    bool get_FlagA() const { return flagA_; }
    void set_FlagA(bool value) { flagA_ = value; }
    bool get_FlagB() const { return flagB_; }
    void set_FlagB(bool value) { flagB_ = value; }
    bool get_FlagC() const { return flagC_; }
    void set_FlagC(bool value) { flagC_ = value; }
    const Text& get_Text() const { return text_; }
    void set_Text(Text value) { text_ = std::move(value); }
    bool IsTextEmpty() const { return text_.empty(); }
    void FromNode(DataNode* node);

private:
    bool flagA_ = false, flagB_ = false, flagC_ = false;
    Text text_;
};

} // namespace zz::game
