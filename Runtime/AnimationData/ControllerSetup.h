#pragma once

// The per-instance blocks a controller playable creates when it binds a
// controller (input, memory, workspace), and the constant blocks of the
// one-layer controller built at run time around a single motion.

#include <cstdint>

#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/StateMachine.h"
#include "Runtime/AnimationData/StateMachineStep.h"

namespace zuzuvoz
{
struct ControllerInput
{
    float m_Speed = 1;
    uint32_t m_Reserved0 = 0;
    uint32_t m_Reserved1 = 0;
    uint32_t m_GotoStateInfoCount = 0;
    GotoStateInfo* m_GotoStateInfos = nullptr;
};

struct ControllerWorkspace
{
    uint32_t m_StateMachineCount = 0;
    StateMachineOutput** m_StateMachineOutput = nullptr;
    StateMachineWorkspace** m_StateMachineWorkspace = nullptr;
    uint32_t m_MotionSetWeightCount = 0;
    float* m_MotionSetWeights = nullptr;
    uint32_t m_TriggerResetCount = 0;
    uint8_t* m_TriggerResetFlags = nullptr;
};

// "ControllerConstant" reads the stored "m_HumanLayerCount" and
// "m_HumanLayerArray" as "m_LayerCount" and "m_LayerArray".
void RegisterControllerConstantRenames();

ControllerConstant* CreateControllerConstant(uint32_t layerCount, LayerConstant** layers, uint32_t stateMachineCount,
                                             StateMachineConstant** stateMachines, ValueArrayConstant* values,
                                             ValueArray* defaultValues, memory::Allocator& allocator);
void DestroyControllerConstant(ControllerConstant* constant, memory::Allocator& allocator);
LayerConstant* CreateLayerConstant(uint32_t stateMachineIndex, uint32_t motionSetIndex, memory::Allocator& allocator);
void FreeBlock(LayerConstant* layer, memory::Allocator& allocator);

ControllerInput* CreateControllerInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerInput(ControllerInput* input, memory::Allocator& allocator);
ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);
} // namespace zuzuvoz
