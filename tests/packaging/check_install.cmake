# Installs the build BUILD_DIR into a temporary prefix and checks what a
# desktop, a software centre and man find there: the programs, the manual
# pages (mirvex-cli's with both forms of the command), the desktop entry and the AppStream
# record under the application's ID and naming each other, and the icon at
# each size of the icon theme, each picture of its folder's size.
cmake_minimum_required(VERSION 3.25)

set(failures "")
macro(fail text)
    string(APPEND failures "  ${text}\n")
endmacro()

function(read_file_or_fail path out)
    if(EXISTS ${path})
        file(READ ${path} text)
    else()
        fail("missing: ${path}")
        set(text "")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

# A prefix of the test's own in the system's temporary folder, removed at the end.
if(DEFINED ENV{TMPDIR} AND IS_DIRECTORY "$ENV{TMPDIR}")
    set(temp_root "$ENV{TMPDIR}")
else()
    set(temp_root /tmp)
endif()
string(RANDOM LENGTH 12 suffix)
set(prefix ${temp_root}/mirvex-install-test-${suffix})
file(MAKE_DIRECTORY ${prefix})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
    file(REMOVE_RECURSE ${prefix})
    message(FATAL_ERROR "cmake --install failed (${status}):\n${errors}")
endif()
set(share ${prefix}/share)

execute_process(COMMAND ${prefix}/bin/mirvex-cli --version
                RESULT_VARIABLE status OUTPUT_VARIABLE version_text)
if(NOT status EQUAL 0 OR NOT version_text STREQUAL "mirvex-cli ${VERSION}\n")
    fail("bin/mirvex-cli --version said '${version_text}' (status ${status})")
endif()
if(NOT EXISTS ${share}/doc/mirvex/copyright)
    fail("missing: share/doc/mirvex/copyright")
endif()

if(WITH_MAN_PAGE)
    set(man_page ${share}/man/man1/mirvex-cli.1.gz)
    if(NOT EXISTS ${man_page})
        fail("missing: ${man_page}")
    else()
        execute_process(COMMAND gzip -dc ${man_page} OUTPUT_VARIABLE page)
        # The synopsis holds both forms of the command, ahead of the options.
        string(REGEX MATCH "\n\\.SH SYNOPSIS\n(.*)\n\\.SH DESCRIPTION\n" synopsis "${page}")
        set(synopsis "${CMAKE_MATCH_1}")
        string(FIND "${page}" "\\fB\\-\\-dry\\-run\\fR" dry_run)
        if(NOT synopsis MATCHES "PATH1 PATH2.*\n\\.br\n\\.B mirvex-cli\n.*undo" OR dry_run EQUAL -1)
            fail("the manual page lacks a synopsis with both forms, or the options:\n${page}")
        endif()
    endif()
endif()

if(WITH_WINDOW)
    read_file_or_fail(${share}/applications/${APP_ID}.desktop desktop)
    if(NOT desktop MATCHES "\nExec=mirvex\n")
        fail("the desktop entry does not start bin/mirvex")
    endif()
    foreach(file IN ITEMS bin/mirvex share/man/man1/mirvex.1.gz)
        if(NOT EXISTS ${prefix}/${file})
            fail("missing: ${file}")
        endif()
    endforeach()
    string(REGEX MATCH "\nIcon=([^\n]*)\n" icon_line "${desktop}")
    set(icon ${CMAKE_MATCH_1})

    read_file_or_fail(${share}/metainfo/${APP_ID}.metainfo.xml metainfo)
    foreach(part IN ITEMS
            "<id>${APP_ID}</id>"
            "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>"
            "<icon type=\"stock\">${icon}</icon>"
            "<binary>mirvex</binary>" "<binary>mirvex-cli</binary>")
        string(FIND "${metainfo}" "${part}" at)
        if(at EQUAL -1)
            fail("the AppStream record lacks ${part}")
        endif()
    endforeach()

    # Each picture is as large as its folder says: a PNG's width and height
    # are the two big-endian words after its signature and header's length
    # and kind (bytes 16 to 23).
    foreach(size IN ITEMS 16 24 32 48 64 128 256)
        set(picture ${share}/icons/hicolor/${size}x${size}/apps/${icon}.png)
        if(NOT EXISTS ${picture})
            fail("missing: ${picture}")
            continue()
        endif()
        file(READ ${picture} header OFFSET 16 LIMIT 8 HEX)
        string(SUBSTRING ${header} 0 8 width)
        string(SUBSTRING ${header} 8 8 height)
        math(EXPR width "0x${width}")
        math(EXPR height "0x${height}")
        if(NOT width EQUAL size OR NOT height EQUAL size)
            fail("${picture} is ${width}x${height}")
        endif()
    endforeach()
    read_file_or_fail(${share}/icons/hicolor/scalable/apps/${icon}.svg svg)
    if(NOT svg MATCHES "^<svg ")
        fail("the scalable icon is no SVG picture")
    endif()
endif()

file(REMOVE_RECURSE ${prefix})
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "The installation is not as a packager expects:\n${failures}")
endif()
