# stb_image_resize comes from Debian's libstb-dev (scripts/install-deps). The
# engine's resampler also needs the non-negative Mitchell filter, which the
# library lacks: our patch (Runtime/Math/ImageResize/) is applied at build
# time to a copy of the installed header, and the copy's folder is on the
# target's include path. The tree holds only the patch.
#   zz_patched_stb_image_resize(<target>)
function(zz_patched_stb_image_resize target)
  find_path(ZZ_STB_IMAGE_RESIZE_DIR stb_image_resize.h PATH_SUFFIXES stb)
  if(NOT ZZ_STB_IMAGE_RESIZE_DIR)
    message(FATAL_ERROR "stb_image_resize.h not found: scripts/install-deps installs libstb-dev")
  endif()
  find_program(ZZ_PATCH_PROGRAM patch REQUIRED)
  set(installed "${ZZ_STB_IMAGE_RESIZE_DIR}/stb_image_resize.h")
  set(patch_file "${ZZ_ROOT}/Runtime/Math/ImageResize/stb_image_resize-mitchell-nonnegative.patch")
  set(dir "${CMAKE_BINARY_DIR}/generated/stb_image_resize")
  set(out "${dir}/stb_image_resize.h")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dir}"
    COMMAND "${ZZ_PATCH_PROGRAM}" --quiet --force -o "${out}.part" "${installed}" "${patch_file}"
    COMMAND "${CMAKE_COMMAND}" -E rename "${out}.part" "${out}"
    DEPENDS "${installed}" "${patch_file}"
    COMMENT "Patching stb_image_resize.h with the non-negative Mitchell filter"
    VERBATIM)
  add_custom_target(${target}_stb_image_resize DEPENDS "${out}")
  add_dependencies(${target} ${target}_stb_image_resize)
  # A third-party header: its own warnings are not ours to fix.
  target_include_directories(${target} SYSTEM PRIVATE "${dir}")
endfunction()
