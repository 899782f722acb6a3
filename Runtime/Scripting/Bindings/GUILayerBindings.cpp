// Native side of ZazavEngine.GUILayer: the GUI element under a screen
// position, as the camera's GUI layer finds it.

#include "Runtime/Camera/GUIElements.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ManagedValueTypes.h"

namespace
{
// Only x and y take part; z is the managed caller's and is ignored.
ScriptingObjectPtr GUILayer_INTERNAL_CALL_HitTest(ScriptingObjectPtr self, const ManagedVector3* position)
{
    GUILayer* layer = ManagedObjectToNative<GUILayer>(self);
    return ScriptingWrapperOf(layer->HitTest(Vector2f(position->x, position->y)));
}
} // namespace

#define ZZ_GUILAYER_BINDINGS(ROW) ROW("ZazavEngine.GUILayer::INTERNAL_CALL_HitTest", GUILayer_INTERNAL_CALL_HitTest)

ZZ_DEFINE_BINDING_TABLE(GetGUILayerBindings, ZZ_GUILAYER_BINDINGS)
