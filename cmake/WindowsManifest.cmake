# Every executable of the project carries the application manifest of
# cmake/windows/mirvex.manifest on Windows: its narrow text is UTF-8 (so a
# path given to the C and C++ libraries, or an argument, keeps its Chinese),
# and it is long-path aware. One resource object, compiled once by the
# toolchain's resource compiler, is linked into each program. A program
# that draws a window (the property MIRVEX_WINDOW_MANIFEST set on it) takes
# cmake/windows/mirvex-window.manifest instead: the same, with the common
# controls of version 6 and per-monitor DPI awareness besides.

# The resource object itself; call once, before the executables are given it.
function(mirvex_add_windows_manifest)
    set(manifest ${PROJECT_SOURCE_DIR}/cmake/windows/mirvex.manifest)
    set(rc ${PROJECT_BINARY_DIR}/windows/mirvex.rc)
    set(MIRVEX_MANIFEST ${manifest})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/mirvex.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${manifest})
    add_library(mirvex_windows_manifest OBJECT ${rc})

    set(window_manifest ${PROJECT_SOURCE_DIR}/cmake/windows/mirvex-window.manifest)
    set(window_rc ${PROJECT_BINARY_DIR}/windows/mirvex-window.rc)
    set(MIRVEX_WINDOW_MANIFEST ${window_manifest})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/mirvex-window.rc.in ${window_rc} @ONLY)
    set_source_files_properties(${window_rc} PROPERTIES OBJECT_DEPENDS ${window_manifest})
    add_library(mirvex_windows_window_manifest OBJECT ${window_rc})
endfunction()

# Links the manifest into the executable `target`.
function(mirvex_embed_windows_manifest target)
    get_target_property(window ${target} MIRVEX_WINDOW_MANIFEST)
    if(window)
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:mirvex_windows_window_manifest>)
    else()
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:mirvex_windows_manifest>)
    endif()
endfunction()

# Links the manifest into every executable defined in `dir` and the
# project's folders below it (not into those of other projects added as
# sub-folders, such as GoogleTest), so that none can be left out.
function(mirvex_embed_windows_manifest_everywhere dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "EXECUTABLE")
            mirvex_embed_windows_manifest(${target})
        endif()
    endforeach()
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        cmake_path(IS_PREFIX PROJECT_SOURCE_DIR ${subdir} NORMALIZE inside)
        if(inside)
            mirvex_embed_windows_manifest_everywhere(${subdir})
        endif()
    endforeach()
endfunction()

# Gives the program `target` its version record (cmake/windows/version.rc.in),
# with what it is in Chinese and in English.
function(mirvex_add_version_record target description_zh description_en)
    set(MIRVEX_PROGRAM ${target})
    set(MIRVEX_DESCRIPTION_ZH ${description_zh})
    set(MIRVEX_DESCRIPTION_EN ${description_en})
    set(rc ${PROJECT_BINARY_DIR}/windows/${target}-version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
