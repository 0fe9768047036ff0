# SPDX-License-Identifier: Apache-2.0
include(${CMAKE_CURRENT_LIST_DIR}/TarvolkHeaders.cmake)

# Flags shared by every target: link tarvolk_options and nothing else sets warnings.
add_library(tarvolk_options INTERFACE)
target_compile_features(tarvolk_options INTERFACE cxx_std_20)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(tarvolk_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow
        -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual)
    if(TARVOLK_WERROR)
        target_compile_options(tarvolk_options INTERFACE -Werror)
    endif()
elseif(MSVC)
    target_compile_options(tarvolk_options INTERFACE /W4 /permissive- /utf-8)
    # std::getenv and friends are standard C++; without this /W4 /WX rejects them (C4996).
    target_compile_definitions(tarvolk_options INTERFACE _CRT_SECURE_NO_WARNINGS)
    if(TARVOLK_WERROR)
        target_compile_options(tarvolk_options INTERFACE /WX)
    endif()
endif()

# What every target that uses Qt links besides tarvolk_options:
#  - one spelling of signals and slots (Q_SIGNALS, Q_SLOTS, Q_EMIT), so the keywords never clash
#    with other libraries' names;
#  - a connect that would narrow an argument fails to build;
#  - nothing Qt deprecated up to the version Debian 12 ships (6.4) may be used.
# tarvolk_qt_strict adds that a QString never comes from a plain char string by accident
# (QStringLiteral, QLatin1String or QString::fromUtf8 say which encoding is meant). Every target
# of the program links it privately; the tests, full of short literal texts, do not.
add_library(tarvolk_qt_options INTERFACE)
target_compile_definitions(tarvolk_qt_options INTERFACE
    QT_NO_KEYWORDS
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_BEFORE=0x060400
    QT_DISABLE_DEPRECATED_UP_TO=0x060400)

add_library(tarvolk_qt_strict INTERFACE)
target_link_libraries(tarvolk_qt_strict INTERFACE tarvolk_qt_options)
target_compile_definitions(tarvolk_qt_strict INTERFACE QT_NO_CAST_FROM_ASCII)

# Until the project has a web site of its own the address is a placeholder that leads nowhere,
# so that no software centre fetches the screenshot from anybody else's server. The requests
# name it too (User-Agent).
set(TARVOLK_HOMEPAGE "https://tarvolk.invalid" CACHE STRING
    "The project's web address; the software-centre entry's screenshot is <address>/screenshots/main-window.png")
# The program's version, from project(VERSION): TarvolkVersion.h and the project's
# address for whoever shows them.
configure_file(${CMAKE_CURRENT_LIST_DIR}/TarvolkVersion.h.in
    ${PROJECT_BINARY_DIR}/generated/TarvolkVersion.h @ONLY)
# The help page with the same version, for the copy beside the program and the install.
set(TARVOLK_HELP_PAGE ${PROJECT_BINARY_DIR}/generated/help/index.html)
configure_file(${PROJECT_SOURCE_DIR}/res/help/index.html ${TARVOLK_HELP_PAGE} @ONLY)
add_library(tarvolk_version INTERFACE)
target_include_directories(tarvolk_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
