#pragma once
// A plain base for objects that push a value into a target engine object
// whenever either changes. A destroyed target counts as none. There is no
// test for an unchanged target: setting the same one again attaches again.
#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace zz::ui
{
class TargetValueBinding : public script::Object
{
public:
    ZazavEngine::Object* target = nullptr;
    script::Object* value = nullptr;

    ZazavEngine::Object* get_target() const { return target; }
    void set_target(ZazavEngine::Object* newTarget);
    script::Object* get_value() const { return value; }
    void set_value(script::Object* newValue);

    static void Register(script::ImageBuilder& image);

protected:
    virtual void OnTargetAttached() = 0;
    virtual void Apply() = 0;
    virtual void OnTargetDetached() = 0;

private:
    bool HasTarget() const { return ZazavEngine::Object::op_Implicit(target); }
};
} // namespace zz::ui
