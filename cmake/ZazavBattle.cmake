# The headless battle build (ZZ_BATTLE_ONLY): the game, the engine API, the
# script runtime and the engine modules the battle reaches (the scripting
# module's bindings pull in the scene, rendering, physics and animation
# modules), with the web, WebSocket, OpenGL ES, tessellator and ASTC layers
# swapped for the null back ends of platform/null, for cross builds
# (scripts/battle-arm64). The folders are the link closure of game_image and
# the battle determinism suite: a module that gains a dependency outside it
# needs its folder added here.
include_guard(GLOBAL)

set(ZZ_BATTLE_FOLDERS
    platform/clock platform/crypto platform/ios platform/memory platform/metal platform/net
    platform/null/astc platform/null/audio platform/null/gles platform/null/http platform/null/tess
    platform/null/websocket platform/occlusion platform/physics platform/process platform/proctex
    platform/scriptruntime platform/threads platform/uuid platform/zip
    Runtime/Animation Runtime/AnimationData Runtime/Archives Runtime/AssetBundles Runtime/Behaviours
    Runtime/Camera Runtime/Director Runtime/Files Runtime/Geometry Runtime/GfxDevice
    Runtime/GfxDevice/Atlas Runtime/GfxDevice/Batching Runtime/Graphics Runtime/Input
    Runtime/Lighting Runtime/Logging Runtime/Math Runtime/Memory Runtime/Meshes Runtime/Objects
    Runtime/ParticleSystem Runtime/ParticleSystem/Modules Runtime/Physics Runtime/Player
    Runtime/RenderLoops Runtime/Renderers Runtime/Scenes Runtime/Scripting Runtime/Serialize
    Runtime/Shaders Runtime/Strings Runtime/Textures Runtime/Threads Runtime/Transform
    Runtime/Utilities Runtime/VR Runtime/Vehicles Runtime/WebRequest Runtime/Connect Runtime/CrashReporting Runtime/CloudWebServices
    engine-api ui-toolkit game/screens/kit game/screens/manager game/screens/widgets game/screens/hud game/screens/root game/scene/charge
    game/combat game/combat/abilities game/combat/actor game/combat/animation game/combat/autoinput
    game/combat/camera game/combat/presentation game/combat/projectiles game/data/client game/effects/cameras game/effects/image game/scene/triggers
    game/combat/autoplay game/combat/skills game/data game/data/actions game/data/actions/shape
    game/data/json game/data/models game/data/models/upgrade game/data/records game/data/sim
    game/data/small game/data/tables game/effects game/flow game/flow/app game/flow/battle game/flow/input
    game/flow/kernel game/flow/main game/flow/match game/flow/root game/flow/session game/image
    game/flow/scenes game/flow/client game/flow/notify game/flow/shop game/combat/contents
    game/data/models/server
    game/network game/network/triggers game/network/encoding game/network/link game/network/messages game/network/socket
    game/network/web game/scene game/scene/autoinput game/scene/models game/scene/units game/services game/services/assets
    game/services/audio game/services/patch game/services/video game/shared game/shared/wallet
    game/simulation game/simulation/brain game/simulation/collision game/simulation/effects
    game/simulation/kernel game/simulation/motor game/simulation/presentation game/simulation/skills
    game/simulation/teams game/simulation/units game/simulation/units/data game/tools
    game/sample game/tools/battle tools/battle Runtime/Player/Startup Runtime/Audio Runtime/Video Runtime/JSONSerialize
    Runtime/Physics/Cloth Runtime/ParticleSystem/Legacy Runtime/Shaders/Procedural Runtime/IMGUI
    Runtime/Physics2D Runtime/Text Runtime/Canvas Runtime/Terrain Runtime/TerrainPhysics Runtime/Navigation
    Runtime/Networking platform/udp Runtime/GI/Enlighten platform/gi)
# The suites the battle build runs: the per-tick hash file comes from the
# determinism suite; the null back ends have their own.
set(ZZ_BATTLE_TEST_FOLDERS tests/game/flow/root/determinism tests/tools/battle)

# Folders built in jumbo units, as the release build has them, even when
# the rest is file by file (a cross build cannot take the split units of
# cmake/zz-unity-cc): their files lean on one another's definitions and
# includes (the older particle emitters call the base emitter's transfer
# templates, whose bodies only the base's file holds; the game root's files
# use the run battle's complete types through its neighbours' includes).
set(ZZ_BATTLE_JUMBO_FOLDERS Runtime/ParticleSystem/Legacy game/flow/root)

function(zz_battle_only)
  foreach(d ${ZZ_BATTLE_FOLDERS})
    if(d IN_LIST ZZ_BATTLE_JUMBO_FOLDERS AND NOT (ZZ_UNITY AND ZZ_UNITY_MODULES))
      set(ZZ_UNITY ON)
      set(ZZ_UNITY_MODULES ON)
      add_subdirectory("${ZZ_ROOT}/${d}" "${CMAKE_BINARY_DIR}/${d}")
      unset(ZZ_UNITY)
      unset(ZZ_UNITY_MODULES)
    else()
      add_subdirectory("${ZZ_ROOT}/${d}" "${CMAKE_BINARY_DIR}/${d}")
    endif()
  endforeach()
  zz_battle_x86_stand_ins()
  set(roots game_image zazav_battle)
  if(ZZ_BUILD_TESTS)
    add_subdirectory("${ZZ_ROOT}/tests/support" "${CMAKE_BINARY_DIR}/tests/support")
    foreach(d ${ZZ_BATTLE_TEST_FOLDERS})
      add_subdirectory("${ZZ_ROOT}/${d}" "${CMAKE_BINARY_DIR}/${d}")
    endforeach()
    list(APPEND roots test_game_flow_root_determinism)
  endif()
  zz_battle_check_closure(${roots})
endfunction()

# A module the battle links whose folder is not in the list would only show
# at link time as a missing -l<name>: name the folder at configure time.
function(zz_battle_check_closure)
  set(todo ${ARGN})
  set(seen "")
  set(missing "")
  while(todo)
    list(POP_FRONT todo t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${t}")
    if(NOT TARGET "${t}")
      if(t MATCHES "^(runtime|platform|game|engine)_[a-z0-9_]+$")
        list(APPEND missing "${t}")
      endif()
      continue()
    endif()
    get_target_property(type "${t}" TYPE)
    set(props INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND props LINK_LIBRARIES)
    endif()
    foreach(p ${props})
      get_target_property(libs "${t}" ${p})
      if(libs)
        foreach(l ${libs})
          if(NOT l MATCHES "^\\$<|::")
            list(APPEND todo "${l}")
          endif()
        endforeach()
      endif()
    endforeach()
  endwhile()
  if(missing)
    list(JOIN missing " " names)
    message(FATAL_ERROR "ZZ_BATTLE_ONLY: the battle links ${names}, whose folders are not in "
                        "ZZ_BATTLE_FOLDERS (cmake/ZazavBattle.cmake)")
  endif()
endfunction()

# Files with x86 fast paths chosen at run time: on other processors they see
# the stand-in intrinsics of platform/null/x86 and take the portable path.
set(ZZ_BATTLE_X86_FILES Runtime/Math/Matrix4x4.cpp)

function(zz_battle_x86_stand_ins)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
    return()
  endif()
  foreach(f ${ZZ_BATTLE_X86_FILES})
    get_filename_component(dir "${ZZ_ROOT}/${f}" DIRECTORY)
    set_source_files_properties("${ZZ_ROOT}/${f}" DIRECTORY "${dir}" PROPERTIES
                                INCLUDE_DIRECTORIES "${ZZ_ROOT}/platform/null/x86")
  endforeach()
endfunction()
