/*
 * Keeps the one environment pointer that asset code reaches through Assets(), which throws until
 * it is set; the pointer is not owned here.
 */
#include "game/services/assets/AssetEnvironment.h"

#include <stdexcept>

namespace zz::game
{
namespace
{
AssetEnvironment* g_Environment = nullptr;
}

AssetEnvironment& Assets()
{
    if (g_Environment == nullptr)
        throw std::logic_error("asset environment not set");
    return *g_Environment;
}

void SetAssetEnvironment(AssetEnvironment* environment)
{
    g_Environment = environment;
}
bool HasAssetEnvironment()
{
    return g_Environment != nullptr;
}

} // namespace zz::game
