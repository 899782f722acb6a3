/*
 * Fills two small settings objects: the switches from the launch options or from a data tree, and
 * the flag section from a tree alone, with a fixed default for each missing key.
 */
#include "game/data/LaunchSwitches.h"

#include "game/data/LaunchConfig.h"

namespace zz::game {

void LaunchSwitches::ResetFromLaunchOptions() {
    switch1 = switch2 = switch3 = switch4 = switch5 = switch6 = true;
    switch7 = LaunchConfig::GetBool(switch7Key, false);
    switch8 = LaunchConfig::GetBool(switch8Key, false);
    switch9 = LaunchConfig::GetBool(switch9Key, true);
}

void LaunchSwitches::FromNode(DataNode* node) {
    if (node == nullptr) return;
    // A key the node lacks puts the default back, so a launch option read earlier does not
    // survive; switches 1-6 stay as they are.
    switch7 = DataNode::ReadValue<bool>(*node, switch7Key, false);
    switch8 = DataNode::ReadValue<bool>(*node, switch8Key, false);
    switch9 = DataNode::ReadValue<bool>(*node, switch9Key, true);
}

void FlagTextSection::FromNode(DataNode* node) {
    if (node == nullptr) return;
    flagA_ = DataNode::ReadValue<bool>(*node, flagAKey, false);
    flagB_ = DataNode::ReadValue<bool>(*node, flagBKey, false);
    flagC_ = DataNode::ReadValue<bool>(*node, flagCKey, false);
    text_ = DataNode::ReadValue<Text>(*node, textKey, Text());
}

} // namespace zz::game
