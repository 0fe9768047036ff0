# SPDX-License-Identifier: Apache-2.0
# A project header is included by its path from the repository's root ("core/WexDoc.h",
# "engine/fetch/PageFetcher.h"), and only by a target that links the library it belongs to. Each
# folder gets an include root of its own in the build tree, holding that folder alone (a symbolic
# link), and a library hands its root on with its link; so an include of a library the target
# does not link finds no file and fails to build.
function(tarvolk_headers target scope folder)
    string(REPLACE "/" "_" key "${folder}")
    set(root "${PROJECT_BINARY_DIR}/include/${key}")
    set(link "${root}/${folder}")
    set(source "${PROJECT_SOURCE_DIR}/${folder}")
    if(IS_SYMLINK "${link}")
        file(READ_SYMLINK "${link}" current)
        if(NOT current STREQUAL source)
            file(REMOVE "${link}")
        endif()
    endif()
    if(NOT IS_SYMLINK "${link}")
        get_filename_component(parent "${link}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${source}" "${link}" SYMBOLIC)
    endif()
    target_include_directories(${target} ${scope} "${root}")
endfunction()
