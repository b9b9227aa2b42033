# One interface target carries the language level, the warnings and the Qt
# strictness defines; every target of the project links it.
add_library(mirvex_options INTERFACE)
target_compile_features(mirvex_options INTERFACE cxx_std_20)
target_compile_options(mirvex_options INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wpedantic)
target_compile_definitions(mirvex_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_URL_CAST_FROM_STRING
    _FILE_OFFSET_BITS=64)

# GCC 12, once inlining runs in optimised builds, reports overlapping memcpy
# calls inside std::string itself when a literal is assigned or prepended
# (`s = "/"`, `"." + name`): GCC bugs 105329 and 105651. Those copies cannot
# overlap. The warning stays on for unoptimised builds and for other
# compilers, and AddressSanitizer checks real overlaps at run time.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(mirvex_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()

option(MIRVEX_WERROR "Treat warnings as errors" OFF)
if(MIRVEX_WERROR)
    target_compile_options(mirvex_options INTERFACE -Werror)
endif()

option(MIRVEX_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(MIRVEX_SANITIZE)
    set(_mirvex_san -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_compile_options(mirvex_options INTERFACE ${_mirvex_san})
    target_link_options(mirvex_options INTERFACE ${_mirvex_san})
endif()

option(MIRVEX_SANITIZE_THREAD "Build with ThreadSanitizer" OFF)
if(MIRVEX_SANITIZE_THREAD)
    set(_mirvex_tsan -fsanitize=thread -fno-omit-frame-pointer)
    target_compile_options(mirvex_options INTERFACE ${_mirvex_tsan})
    target_link_options(mirvex_options INTERFACE ${_mirvex_tsan})
endif()
