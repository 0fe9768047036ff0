# SPDX-License-Identifier: Apache-2.0
# Tests of the frame, the views and the start-up of the window program. They run headless on
# the offscreen platform; the embedded browser needs its sandbox off and no GPU when run as root.
set(tarvolk_gui_test_environment
    "QT_QPA_PLATFORM=offscreen"
    "QTWEBENGINE_DISABLE_SANDBOX=1"
    "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"
    "no_proxy=127.0.0.1,localhost"
    "NO_PROXY=127.0.0.1,localhost")

add_executable(ui_views_tests
    ${CMAKE_CURRENT_LIST_DIR}/ViewsTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LocalPageServer.h
    ${CMAKE_CURRENT_LIST_DIR}/ModalDismisser.h
    ${CMAKE_CURRENT_LIST_DIR}/TestDataDir.h
)
set_target_properties(ui_views_tests PROPERTIES AUTOMOC ON)
target_link_libraries(ui_views_tests
    PRIVATE tarvolk_ui tarvolk_res Qt6::Network Qt6::Test tarvolk_options)
add_test(NAME ui_views_tests COMMAND ui_views_tests)

add_executable(app_start_tests
    ${CMAKE_CURRENT_LIST_DIR}/AppStartTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ModalDismisser.h
    ${CMAKE_CURRENT_LIST_DIR}/TestDataDir.h
)
set_target_properties(app_start_tests PROPERTIES AUTOMOC ON)
target_link_libraries(app_start_tests PRIVATE tarvolk_app Qt6::Test tarvolk_options)
add_test(NAME app_start_tests COMMAND app_start_tests)

foreach(test_target IN ITEMS ui_views_tests app_start_tests)
    set_tests_properties(${test_target} PROPERTIES
        ENVIRONMENT "${tarvolk_gui_test_environment}" TIMEOUT 120)
endforeach()
