/*
 * Runs the terrain module's registrations in one fixed sequence: wind, manager callbacks, three
 * object classes, then the handler that carries data changes to terrains.
 */
#include "Runtime/Terrain/TerrainModule.h"

#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Terrain/WindManager.h"

void RegisterTerrainModuleClasses()
{
    RegisterWindModuleClasses();
    RegisterTerrainManagerCallbacks();
    TerrainData::RegisterClass();
    Terrain::RegisterClass();
    Tree::RegisterClass();
    InstallTerrainDataChangedHandler();
}
