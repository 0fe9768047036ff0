# SPDX-License-Identifier: Apache-2.0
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
