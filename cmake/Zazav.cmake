# Build helpers shared by every folder.
#
#   zz_module(<target> [DEPS ...] [PEER_DEPS ...] [SOURCES ...] [PUBLIC_DEFS ...] [NO_UNITY] [UNITY_SKIP <file>...])
#       A library from the *.cpp/*.c of the calling folder (plus SOURCES).
#       A folder without sources becomes an INTERFACE library.
#   zz_test(<target> LABELS <label...> [DEPS ...] [SOURCES ...] [TSAN] [NO_MAIN]
#           [NO_UNITY] [UNITY_SKIP <file>...])
#       A GoogleTest executable from the *.cpp of the calling folder, one
#       CTest test. TSAN marks suites that also run under ThreadSanitizer.
#   zz_bench(<target> [DEPS ...] [SOURCES ...])
#       A Google Benchmark program (only with ZZ_BUILD_BENCH).
#   zz_fuzz(<name> SOURCES <file> [DEPS ...] [CORPUS <dir>])
#       A libFuzzer target. Every build gets <name>_replay, which runs the
#       corpus once through the target as a CTest test (label fuzz); clang
#       builds with ZZ_BUILD_FUZZ also get the real fuzzer <name>.
#
# Target names: the folder path in lower case with '/' and '-' as '_'
# (Runtime/Memory -> runtime_memory, tests/Runtime/Memory -> test_runtime_memory).
#
# Build speed (see the README's "Build speed" section): ccache as compiler
# launcher when installed, mold (or lld) as linker, and with ZZ_UNITY jumbo
# translation units of a few sources each inside one target. A jumbo unit
# only ever joins files of one folder, and a file that cannot share a unit
# with its neighbours (clashing names in anonymous namespaces, file-scope
# macros or using-directives) is compiled alone when listed in UNITY_SKIP,
# or the whole target with NO_UNITY. scripts/check-alone proves that each
# file of a jumbo build compiles on its own (those a change can have broken).

include_guard(GLOBAL)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Debug)
endif()

set(ZZ_ROOT "${CMAKE_CURRENT_LIST_DIR}/..")
get_filename_component(ZZ_ROOT "${ZZ_ROOT}" ABSOLUTE)

# The simulation and the maths are specified to the operation: no contraction
# into fused multiply-adds unless the code asks for one.
add_compile_options(-ffp-contract=off -Wall -Wextra -Wno-unused-parameter
                    -Wno-missing-field-initializers)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  add_compile_options(-mcx16)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-class-memaccess)
endif()
# Warnings as errors, for CI's three builds (scripts/test), which build
# without a warning, so that a new one fails the stage that meets it:
#   OFF      (default) warnings stay warnings, so that a compiler CI does
#            not run, with warnings of its own, still builds;
#   sources  the engine, game, platform, plug-in and tool folders, not the
#            test, benchmark and fuzz folders;
#   ON       every target.
# Third-party headers come in as system headers, whose warnings are not
# ours. The top CMakeLists.txt applies it folder by folder.
set(ZZ_WERROR OFF CACHE STRING "Warnings as errors: OFF, sources (all but tests, benchmarks and fuzz targets) or ON")
set_property(CACHE ZZ_WERROR PROPERTY STRINGS OFF sources ON)
string(TOUPPER "${ZZ_WERROR}" _zz_werror)
if(_zz_werror MATCHES "^(OFF|FALSE|NO|0|)$")
  set(ZZ_WERROR_SCOPE OFF)
elseif(_zz_werror MATCHES "^(ON|TRUE|YES|1)$")
  set(ZZ_WERROR_SCOPE ON)
elseif(_zz_werror STREQUAL "SOURCES")
  set(ZZ_WERROR_SCOPE sources)
else()
  message(FATAL_ERROR "ZZ_WERROR is OFF, sources or ON, not '${ZZ_WERROR}'")
endif()
# zz_werror(<enable>): -Werror for the folders added from here on (in the calling
# folder), or no longer.
function(zz_werror enable)
  get_property(opts DIRECTORY PROPERTY COMPILE_OPTIONS)
  list(REMOVE_ITEM opts -Werror)
  if(enable)
    list(APPEND opts -Werror)
  endif()
  set_property(DIRECTORY PROPERTY COMPILE_OPTIONS ${opts})
endfunction()

# --- Build speed -----------------------------------------------------------
# Jumbo translation units: ZZ_UNITY_BATCH sources of one target per unit,
# compiled through cmake/zz-unity-cc, which splits a unit whose files clash.
option(ZZ_UNITY "Compile the sources of each module and test folder in jumbo units" OFF)
set(ZZ_UNITY_BATCH 8 CACHE STRING "Sources per jumbo unit")
# Modules too, or only test folders (where every file parses GoogleTest and
# GoogleMock). The developer's test build keeps modules file by file, so a
# change to one engine file recompiles that file only; CI's builds them in
# units.
option(ZZ_UNITY_MODULES "With ZZ_UNITY, also compile modules in jumbo units" ON)
# Files known to clash with a neighbour of their folder in one unit (names in
# anonymous namespaces): compiled alone from the start, which saves the
# failed whole-unit attempt. A clash not listed here still builds (see
# cmake/zz-unity-cc); its note names the unit.
set(ZZ_UNITY_SKIP_FILES
    Runtime/Archives/MemoryFileAdapter.cpp
    Runtime/Camera/ShadowMapRendering.cpp
    Runtime/Camera/Skybox.cpp
    Runtime/GfxDevice/GenericDynamicVBO.cpp
    Runtime/GfxDevice/Metal/TexturesMetal.cpp
    Runtime/GfxDevice/OpenGLES/ComputeGLES.cpp
    Runtime/Graphics/TrailRenderer.cpp
    Runtime/JSONSerialize/JSONWrite.cpp
    Runtime/Memory/StackAllocator.cpp
    Runtime/Meshes/CombineMeshes.cpp
    Runtime/Objects/TypeRegistry.cpp
    Runtime/Player/ResourceManager.cpp
    Runtime/Player/RuntimeInitializeOnLoadManager.cpp
    Runtime/Renderers/RenderTexture.cpp
    Runtime/Scripting/Bindings/TextureBindings.cpp
    Runtime/Scripting/MonoManager.cpp
    Runtime/Shaders/Procedural/SubstanceLinking.cpp
    Runtime/Shaders/ShaderTags.cpp
    Runtime/Textures/SplashScreen.cpp
    Runtime/Textures/Texture2D.cpp
    Runtime/Textures/TextureArrays.cpp
    Runtime/Threads/ReadWriteLock.cpp
    platform/ios/UserDefaults.cpp
    platform/scriptruntime/Format.cpp
    platform/scriptruntime/Objects.cpp
    tests/Classes/ShellPartsTests.cpp
    tests/Classes/SurfacesGLES/SurfaceGLESTests.cpp
    tests/Runtime/Files/FileUtilitiesTests.cpp
    tests/Runtime/Input/InputManagerTests.cpp
    tests/Runtime/Memory/MemoryManagerTests.cpp
    tests/Runtime/Player/Settings/ManagerSerializationTests.cpp
    tests/Runtime/Scripting/Bindings/Rendering/GraphicsMeshBindingTests.cpp
    tests/Runtime/Shaders/GpuProgramParamSetTests.cpp
    tests/Runtime/Shaders/MaterialTests.cpp
    tests/Runtime/Shaders/PropertyResolutionTests.cpp
    tests/Runtime/Transform/TransformPoseTests.cpp
    tests/engine-api/handles/ParticleTests.cpp
    tests/engine-api/handles/RendererTests.cpp
    tests/engine-api/services/DeviceServicesTests.cpp
    tests/game/simulation/kernel/FixedVectorTest.cpp)

# Test folders parse GoogleTest and GoogleMock in every unit, which is most
# of their compile time: one precompiled header of them and of the standard
# library for all test targets of a build (zz_test_pch below). Engine
# headers stay out of it, so an engine change never rebuilds it.
# Not with clang: its precompiled header is named by absolute paths in
# -Xclang arguments, which ccache hashes as they are, so in another clone
# every test unit missed the cache (and a header restored from another
# clone's cache would name that clone's files). In jumbo units the parse it
# saves is small beside the compile.
set(_zz_pch_default ON)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(_zz_pch_default OFF)
endif()
option(ZZ_TEST_PCH "Precompile GoogleTest, GoogleMock and standard headers for test folders" ${_zz_pch_default})

# The compiler launcher: ccache when installed (its cache lives outside the
# tree: $CCACHE_DIR, set by scripts/common.sh), behind the jumbo launcher.
option(ZZ_CCACHE "Compile through ccache when it is installed" ON)
if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(_zz_launcher "")
  if(ZZ_UNITY)
    list(APPEND _zz_launcher "${CMAKE_CURRENT_LIST_DIR}/zz-unity-cc")
  endif()
  if(ZZ_CCACHE)
    find_program(ZZ_CCACHE_PROGRAM ccache)
    if(ZZ_CCACHE_PROGRAM)
      # Precompiled headers (ZZ_TEST_PCH) are cacheable only when ccache
      # may ignore the header's time stamps and macros. The inode cache keeps
      # each header's hash by inode and time stamps: a hit then costs no
      # rehashing of the unit's thousand headers (0.57 s a jumbo unit
      # without it, 0.04 s with it).
      list(APPEND _zz_launcher env "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
           "CCACHE_INODECACHE=1" "${ZZ_CCACHE_PROGRAM}")
    endif()
  endif()
  set(CMAKE_C_COMPILER_LAUNCHER ${_zz_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${_zz_launcher})
endif()

# The linker: mold, else lld, else the compiler's default. Linking dozens of
# sanitized test executables is a large share of a build with BFD ld.
set(ZZ_LINKER "auto" CACHE STRING "Linker: auto (mold, then lld), mold, lld or default")
set(_zz_linker "")
if(ZZ_LINKER STREQUAL "auto")
  find_program(ZZ_MOLD_PROGRAM ld.mold)
  find_program(ZZ_LLD_PROGRAM ld.lld)
  if(ZZ_MOLD_PROGRAM)
    set(_zz_linker mold)
  elseif(ZZ_LLD_PROGRAM)
    set(_zz_linker lld)
  endif()
elseif(NOT ZZ_LINKER STREQUAL "default")
  set(_zz_linker "${ZZ_LINKER}")
endif()
if(_zz_linker)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=${_zz_linker}" ZZ_HAVE_LINKER_${_zz_linker})
  if(ZZ_HAVE_LINKER_${_zz_linker})
    add_link_options("-fuse-ld=${_zz_linker}")
  endif()
endif()

# Engine modules as shared libraries (scripts/test turns this on for the
# ASan test stage): a change to
# one engine file then relinks that module's library alone, not every test
# executable that links it (executables do not depend on the libraries'
# files, only on their own objects). Test support libraries stay static:
# GoogleTest must exist once per executable.
option(ZZ_SHARED_MODULES "Build engine modules as shared libraries" OFF)
set(ZZ_MODULE_LIBRARY_TYPE STATIC)
if(ZZ_SHARED_MODULES)
  set(ZZ_MODULE_LIBRARY_TYPE SHARED)
  set(CMAKE_LINK_DEPENDS_NO_SHARED ON)
endif()

# Debug information of Debug builds. Line tables (-g1) are what sanitizer
# reports and backtraces use; a full -g is for stepping in a debugger.
set(ZZ_DEBUG_INFO "" CACHE STRING "Replaces -g in Debug and RelWithDebInfo builds (e.g. -g1); empty keeps -g")
if(ZZ_DEBUG_INFO)
  foreach(v CMAKE_C_FLAGS_DEBUG CMAKE_CXX_FLAGS_DEBUG CMAKE_C_FLAGS_RELWITHDEBINFO CMAKE_CXX_FLAGS_RELWITHDEBINFO)
    string(REGEX REPLACE "(^| )-g( |$)" "\\1${ZZ_DEBUG_INFO}\\2" ${v} "${${v}}")
  endforeach()
endif()

# Builds that need only part of the tree (the ThreadSanitizer suites, the
# fuzz targets) leave the rest out of 'all'; what their targets link is
# still built.
set(ZZ_PARTIAL_BUILD OFF)
if(ZZ_TSAN_ONLY OR (ZZ_BUILD_FUZZ AND NOT ZZ_BUILD_TESTS))
  set(ZZ_PARTIAL_BUILD ON)
endif()

set(ZZ_SANITIZER_BUILD 0)
if(ZZ_SANITIZE)
  string(REPLACE ";" "," _zz_san "${ZZ_SANITIZE}")
  add_compile_options(-fsanitize=${_zz_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=${_zz_san})
  # Internal calls cross the engine/managed boundary type-erased: a binding
  # takes the runtime's object pointer where the managed slot names its own
  # class, and the registry checks the signature text instead. clang's
  # function-type check would flag every such call.
  if(ZZ_SANITIZE MATCHES "undefined" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fno-sanitize=function)
  endif()
  set(ZZ_SANITIZER_BUILD 1)
endif()
# The memory manager serves blocks from the system heap when a sanitizer
# watches the heap, so that every allocation is seen.
add_compile_definitions(ZZ_SANITIZER_BUILD=${ZZ_SANITIZER_BUILD})
if(ZZ_SANITIZE MATCHES "thread")
  add_compile_definitions(ZZ_TSAN_BUILD=1)
endif()
# A fuzz build instruments the engine libraries for libFuzzer's coverage, so
# the fuzzer is guided by the engine's own branches; only the harness
# executables link libFuzzer itself (-fsanitize=fuzzer in zz_fuzz). Test
# programs stay uninstrumented: the default test build is a fuzz build too
# (scripts/test), and the suites need no coverage hooks of their own.
set(ZZ_FUZZ_INSTRUMENT OFF)
if(ZZ_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(ZZ_FUZZ_INSTRUMENT ON)
endif()

# RapidJSON (header-only, Debian's 1.1) adds to its null stack pointer on the
# first reserve, which clang's pointer-overflow check stops at. Modules that
# include it name zz_rapidjson among their PRIVATE_DEPS, which drops only
# that check, only in their own files.
add_library(zz_rapidjson INTERFACE)
if(ZZ_SANITIZE MATCHES "undefined" AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(zz_rapidjson INTERFACE -fno-sanitize=pointer-overflow)
endif()

find_package(Threads REQUIRED)
if(NOT TARGET GTest::gtest)
  find_package(GTest QUIET)
endif()
find_package(PkgConfig QUIET)

function(zz_target_name out dir)
  file(RELATIVE_PATH rel "${ZZ_ROOT}" "${dir}")
  string(TOLOWER "${rel}" rel)
  string(REGEX REPLACE "[/-]" "_" rel "${rel}")
  string(REGEX REPLACE "^tests_" "test_" rel "${rel}")
  set(${out} "${rel}" PARENT_SCOPE)
endfunction()

# Adds every direct subfolder of <root> (recursively) that has a CMakeLists.txt.
# In a partial build (ZZ_PARTIAL_BUILD) the engine folders are added with
# EXCLUDE_FROM_ALL: a library is built only when a target in 'all' needs it.
function(zz_add_folders root)
  set(base "${ZZ_ROOT}/${root}")
  if(NOT IS_DIRECTORY "${base}")
    return()
  endif()
  set(exclude "")
  if(ZZ_PARTIAL_BUILD AND NOT root MATCHES "^(tests|fuzz|bench)$")
    set(exclude EXCLUDE_FROM_ALL)
  endif()
  file(GLOB_RECURSE lists RELATIVE "${ZZ_ROOT}" "${base}/*/CMakeLists.txt" "${base}/CMakeLists.txt")
  list(SORT lists)
  foreach(l ${lists})
    get_filename_component(d "${l}" DIRECTORY)
    add_subdirectory("${ZZ_ROOT}/${d}" "${CMAKE_BINARY_DIR}/${d}" ${exclude})
  endforeach()
endfunction()

# Jumbo units for one target (see ZZ_UNITY above): its C++ sources, less
# those in <skip>, ZZ_UNITY_BATCH to a unit in the order of their names. A
# unit includes its files by paths relative to the build folder, so that
# ccache finds a unit compiled in another clone of the tree.
function(zz_unity target no_unity skip)
  if(NOT ZZ_UNITY OR no_unity)
    return()
  endif()
  set(skipped "")
  foreach(f ${ZZ_UNITY_SKIP_FILES})
    list(APPEND skipped "${ZZ_ROOT}/${f}")
  endforeach()
  foreach(f ${skip})
    get_filename_component(f "${f}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND skipped "${f}")
  endforeach()
  get_target_property(srcs ${target} SOURCES)
  set(members "")
  foreach(f ${srcs})
    get_filename_component(f "${f}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(f MATCHES "\\.cpp$" AND NOT f IN_LIST skipped)
      list(APPEND members "${f}")
    endif()
  endforeach()
  list(LENGTH members count)
  if(count LESS 2)
    return()
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}.unity")
  set(unit 0)
  set(in_unit 0)
  set(text "")
  set(units "")
  foreach(f ${members})
    file(RELATIVE_PATH rel "${dir}" "${f}")
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR in_unit "${in_unit} + 1")
    list(GET members -1 last)
    if(in_unit EQUAL ZZ_UNITY_BATCH OR f STREQUAL last)
      set(path "${dir}/zz_unity_${unit}.cpp")
      set(content "// Jumbo unit ${unit} of ${target} (cmake/Zazav.cmake, zz_unity)\n${text}")
      set(old "")
      if(EXISTS "${path}")
        file(READ "${path}" old)
      endif()
      if(NOT old STREQUAL content)
        file(WRITE "${path}" "${content}")
      endif()
      list(APPEND units "${path}")
      math(EXPR unit "${unit} + 1")
      set(in_unit 0)
      set(text "")
    endif()
  endforeach()
  set_source_files_properties(${members} PROPERTIES HEADER_FILE_ONLY ON)
  target_sources(${target} PRIVATE ${units})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # In a unit the included sources count as headers, so GCC warns about
    # every test fixture in an anonymous namespace.
    set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
  # The included files stay in the target (as headers) for IDEs and for the
  # split compile of cmake/zz-unity-cc; ninja tracks them through depfiles.
endfunction()

function(zz_module target)
  cmake_parse_arguments(A "NO_UNITY" "" "DEPS;PEER_DEPS;SOURCES;PUBLIC_DEFS;PRIVATE_DEPS;UNITY_SKIP" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  list(APPEND srcs ${A_SOURCES})
  if(srcs)
    add_library(${target} ${ZZ_MODULE_LIBRARY_TYPE} ${srcs})
    target_include_directories(${target} PUBLIC "${ZZ_ROOT}")
    target_link_libraries(${target} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    # Peers link this module back (a cycle static archives allow): shared
    # libraries leave the peer's symbols to the program that links both.
    if(ZZ_SHARED_MODULES)
      target_link_libraries(${target} INTERFACE ${A_PEER_DEPS})
    else()
      target_link_libraries(${target} PUBLIC ${A_PEER_DEPS})
    endif()
    if(A_PUBLIC_DEFS)
      target_compile_definitions(${target} PUBLIC ${A_PUBLIC_DEFS})
    endif()
    if(ZZ_FUZZ_INSTRUMENT)
      target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    if(ZZ_UNITY_MODULES)
      zz_unity(${target} "${A_NO_UNITY}" "${A_UNITY_SKIP}")
    endif()
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${ZZ_ROOT}")
    target_link_libraries(${target} INTERFACE ${A_DEPS})
    if(A_PUBLIC_DEFS)
      target_compile_definitions(${target} INTERFACE ${A_PUBLIC_DEFS})
    endif()
  endif()
endfunction()

# The precompiled header every test target reuses (ZZ_TEST_PCH), made once
# per build in the top build folder (the top CMakeLists calls this before
# the test folders, so its path, which is part of every test unit's cache
# key, does not move when a test folder is added): GoogleTest, GoogleMock
# and standard headers only, so no change to the engine rebuilds it.
function(zz_test_pch)
  if(TARGET test_support_pch)
    return()
  endif()
  # An executable, so that the header is compiled as position-independent
  # executable code like the test programs (clang refuses a mismatch).
  add_executable(test_support_pch EXCLUDE_FROM_ALL "${ZZ_ROOT}/tests/support/PrecompiledHeader.cpp")
  target_link_libraries(test_support_pch PUBLIC GTest::gtest GTest::gmock)
  target_precompile_headers(test_support_pch PRIVATE
      <gtest/gtest.h> <gmock/gmock.h>
      <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio>
      <cstdlib> <cstring> <functional> <map> <memory> <mutex> <optional> <set>
      <string> <string_view> <thread> <unordered_map> <utility> <vector>)
endfunction()

# Paths a suite reads (its peers, fixtures and the programs it starts), as
# `const char* const NAME` in a small generated source of the suite's own:
# zz_test_paths(target NAME=value ...); the test declares
# `extern const char* const NAME;`. Given as -D they would sit in the
# command of every unit of the suite, and a clone in another folder would
# miss the compiler cache for all of them; so only this one file misses.
# Values may hold generator expressions ($<TARGET_FILE:...>).
function(zz_test_paths target)
  # A suite left out of this build (ZZ_TSAN_ONLY) has no paths to take.
  if(NOT TARGET ${target})
    return()
  endif()
  set(text "// Generated by zz_test_paths (cmake/Zazav.cmake).\n")
  foreach(pair ${ARGN})
    string(FIND "${pair}" "=" eq)
    string(SUBSTRING "${pair}" 0 ${eq} name)
    math(EXPR from "${eq} + 1")
    string(SUBSTRING "${pair}" ${from} -1 value)
    string(APPEND text "extern const char* const ${name};\nconst char* const ${name} = \"${value}\";\n")
  endforeach()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_paths.cpp")
  file(GENERATE OUTPUT "${out}" CONTENT "${text}")
  # Added after zz_test made the target's jumbo units: it joins none.
  target_sources(${target} PRIVATE "${out}")
endfunction()

function(zz_test target)
  cmake_parse_arguments(A "TSAN;NO_MAIN;NO_UNITY" "TIMEOUT" "LABELS;DEPS;SOURCES;UNITY_SKIP" ${ARGN})
  if(ZZ_TSAN_ONLY AND NOT A_TSAN)
    return()
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(APPEND srcs ${A_SOURCES})
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE "${ZZ_ROOT}")
  zz_unity(${target} "${A_NO_UNITY}" "${A_UNITY_SKIP}")
  if(ZZ_TEST_PCH)
    zz_test_pch()
    target_precompile_headers(${target} REUSE_FROM test_support_pch)
  endif()
  if(A_NO_MAIN)
    target_link_libraries(${target} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  else()
    target_link_libraries(${target} PRIVATE ${A_DEPS} test_support_main GTest::gtest GTest::gmock Threads::Threads)
  endif()
  add_test(NAME ${target} COMMAND ${target} --gtest_color=no WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  set(labels ${A_LABELS})
  if(A_TSAN)
    list(APPEND labels threads)
  endif()
  set_tests_properties(${target} PROPERTIES LABELS "${labels}")
  if(A_TIMEOUT)
    set_tests_properties(${target} PROPERTIES TIMEOUT ${A_TIMEOUT})
  else()
    set_tests_properties(${target} PROPERTIES TIMEOUT 900)
  endif()
endfunction()

function(zz_bench target)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT ZZ_BUILD_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  file(GLOB srcs CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(APPEND srcs ${A_SOURCES})
  add_executable(${target} ${srcs})
  target_include_directories(${target} PRIVATE "${ZZ_ROOT}")
  target_link_libraries(${target} PRIVATE ${A_DEPS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
endfunction()

function(zz_fuzz name)
  cmake_parse_arguments(A "" "CORPUS" "DEPS;SOURCES" ${ARGN})
  if(NOT A_CORPUS)
    set(A_CORPUS "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name}")
  endif()
  if(ZZ_TSAN_ONLY)
    return()
  endif()
  if(ZZ_BUILD_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE "${ZZ_ROOT}")
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    set_property(GLOBAL APPEND PROPERTY ZZ_FUZZ_TARGETS "${name}|${A_CORPUS}")
    if(ZZ_BUILD_TESTS)
      # The fuzzer itself replays the corpus (-runs=0: the seed inputs and
      # the empty input once each, no mutation, nothing written), so a build
      # that fuzzes compiles each harness once.
      set(corpus "")
      if(IS_DIRECTORY "${A_CORPUS}")
        set(corpus "${A_CORPUS}")
      endif()
      add_test(NAME ${name}_replay COMMAND ${name} -runs=0 ${corpus})
      set_tests_properties(${name}_replay PROPERTIES LABELS fuzz TIMEOUT 600)
    endif()
    return()
  endif()
  if(NOT ZZ_BUILD_TESTS)
    return()
  endif()
  add_executable(${name}_replay ${A_SOURCES} "${ZZ_ROOT}/fuzz/ReplayMain.cpp")
  target_include_directories(${name}_replay PRIVATE "${ZZ_ROOT}")
  target_link_libraries(${name}_replay PRIVATE ${A_DEPS})
  add_test(NAME ${name}_replay COMMAND ${name}_replay "${A_CORPUS}")
  set_tests_properties(${name}_replay PROPERTIES LABELS fuzz TIMEOUT 600)
endfunction()
