#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/WindManager.h"

void RegisterTerrainModuleClasses()
{
    RegisterWindModuleClasses();
    TerrainData::RegisterClass();
}
