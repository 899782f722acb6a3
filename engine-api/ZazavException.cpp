#include "engine-api/ZazavException.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterZazavException(script::ImageBuilder& image)
{
    image.Class<ZazavException>("ZazavEngine", "ZazavException")
        .Parent(script::ClassFromName(script::GetCorlib(), "System", "Exception"))
        .Serializable();
}
} // namespace ZazavEngine
