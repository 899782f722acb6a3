#include "engine-api/Texture.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterTexture(script::ImageBuilder& image)
{
    image.Class<Texture>("ZazavEngine", "Texture").Parent<Object>();
}
} // namespace ZazavEngine
