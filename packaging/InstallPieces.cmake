# SPDX-License-Identifier: Apache-2.0
# Which parts of Tarvolk this build can install. The install rules (packaging/CMakeLists.txt)
# and the install test (tests/install/) both include this file, so they always agree on what an
# installed prefix must hold. Include it after the program folders have been added.

set(tarvolk_res_dir "${PROJECT_SOURCE_DIR}/res")

set(TARVOLK_INSTALL_CLI OFF)
if(TARGET tarvolk-cli)
    set(TARVOLK_INSTALL_CLI ON)
endif()

# The page renderer of the rendered match mode, a helper of both programs, not a command: it goes
# where the programs look for it, libexec/tarvolk/ beside their bin/.
set(TARVOLK_INSTALL_RENDER OFF)
if(TARGET tarvolk-render)
    set(TARVOLK_INSTALL_RENDER ON)
endif()
set(TARVOLK_RENDER_DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/tarvolk")

set(TARVOLK_INSTALL_GUI OFF)
if(TARGET tarvolk)
    set(TARVOLK_INSTALL_GUI ON)
endif()

# The help folder and the icons belong to the window program.
set(TARVOLK_INSTALL_HELP OFF)
if(TARVOLK_INSTALL_GUI AND EXISTS "${tarvolk_res_dir}/help/index.html")
    set(TARVOLK_INSTALL_HELP ON)
endif()

set(TARVOLK_ICON_SIZES 16 32 48 64 128 256)
set(TARVOLK_INSTALL_ICON_SVG OFF)
set(TARVOLK_INSTALL_ICON_SIZES "")
if(TARVOLK_INSTALL_GUI)
    if(EXISTS "${tarvolk_res_dir}/icon/tarvolk.svg")
        set(TARVOLK_INSTALL_ICON_SVG ON)
    endif()
    foreach(size IN LISTS TARVOLK_ICON_SIZES)
        if(EXISTS "${tarvolk_res_dir}/icon/hicolor/${size}x${size}/apps/tarvolk.png")
            list(APPEND TARVOLK_INSTALL_ICON_SIZES ${size})
        endif()
    endforeach()
endif()

# The desktop entry and the software-centre entry belong to the window program and carry its id.
set(TARVOLK_INSTALL_METAINFO ${TARVOLK_INSTALL_GUI})
set(TARVOLK_DESKTOP_FILE "${TARVOLK_APP_ID}.desktop")
set(TARVOLK_METAINFO_FILE "${TARVOLK_APP_ID}.metainfo.xml")

# The example match page is useful to both programs' users.
set(TARVOLK_INSTALL_EXAMPLE_PAGE OFF)
if(EXISTS "${tarvolk_res_dir}/pgmatch.html")
    set(TARVOLK_INSTALL_EXAMPLE_PAGE ON)
endif()

# Manual pages are installed compressed when gzip is there, else as they are.
find_program(TARVOLK_GZIP gzip)
mark_as_advanced(TARVOLK_GZIP)
set(TARVOLK_MAN_SUFFIX "")
if(TARVOLK_GZIP)
    set(TARVOLK_MAN_SUFFIX ".gz")
endif()

# Where the pieces go, relative to the prefix. The window program looks for its help page in
# <program dir>/../share/tarvolk/help/, so the help folder follows the binary folder.
cmake_path(SET TARVOLK_HELP_DESTINATION NORMALIZE "${CMAKE_INSTALL_BINDIR}/../share/tarvolk/help")
# GNUInstallDirs would name the doc folder after the project ("Tarvolk"); packages use the
# package name.
set(TARVOLK_DOC_DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/doc/tarvolk")
set(TARVOLK_EXAMPLES_DESTINATION "${TARVOLK_DOC_DESTINATION}/examples")
set(TARVOLK_MAN1_DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
set(TARVOLK_APPLICATIONS_DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")
set(TARVOLK_METAINFO_DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")
