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

#define ZZ_SWITCH(n, initial)                                  \
    bool get_Switch##n() const { return switch##n##_; }        \
    void set_Switch##n(bool value) { switch##n##_ = value; }
    ZZ_SWITCH(1, true)
    ZZ_SWITCH(2, true)
    ZZ_SWITCH(3, true)
    ZZ_SWITCH(4, true)
    ZZ_SWITCH(5, true)
    ZZ_SWITCH(6, true)
    ZZ_SWITCH(7, false)
    ZZ_SWITCH(8, false)
    ZZ_SWITCH(9, true)
#undef ZZ_SWITCH

    // Switches 1-6 on; 7-9 from the launch options (defaults false, false, true).
    void ResetFromLaunchOptions();
    // Switches 7-9 from the node (absent: false, false, true); a null node
    // changes nothing.
    void FromNode(DataNode* node);

private:
    bool switch1_ = true, switch2_ = true, switch3_ = true, switch4_ = true, switch5_ = true, switch6_ = true;
    bool switch7_ = false, switch8_ = false, switch9_ = true;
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
