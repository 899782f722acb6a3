#include "game/data/LaunchSwitches.h"

#include "game/data/LaunchConfig.h"

namespace zz::game {

void LaunchSwitches::ResetFromLaunchOptions() {
    switch1_ = switch2_ = switch3_ = switch4_ = switch5_ = switch6_ = true;
    switch7_ = LaunchConfig::GetBool(switch7Key, false);
    switch8_ = LaunchConfig::GetBool(switch8Key, false);
    switch9_ = LaunchConfig::GetBool(switch9Key, true);
}

void LaunchSwitches::FromNode(DataNode* node) {
    if (node == nullptr) return;
    switch7_ = DataNode::ReadValue<bool>(*node, switch7Key, false);
    switch8_ = DataNode::ReadValue<bool>(*node, switch8Key, false);
    switch9_ = DataNode::ReadValue<bool>(*node, switch9Key, true);
}

void FlagTextSection::FromNode(DataNode* node) {
    if (node == nullptr) return;
    flagA_ = DataNode::ReadValue<bool>(*node, flagAKey, false);
    flagB_ = DataNode::ReadValue<bool>(*node, flagBKey, false);
    flagC_ = DataNode::ReadValue<bool>(*node, flagCKey, false);
    text_ = DataNode::ReadValue<Text>(*node, textKey, Text());
}

} // namespace zz::game
