# SPDX-License-Identifier: Apache-2.0
# Tests of the dialogs: one Qt Test executable running every dialog test class.
add_executable(ui_dialogs_tests
    ${CMAKE_CURRENT_LIST_DIR}/DialogsTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogTests.h
    ${CMAKE_CURRENT_LIST_DIR}/EmailAlertDlgTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListEditDlgTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SearchRateDlgTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TypeText.h
)
set_target_properties(ui_dialogs_tests PROPERTIES AUTOMOC ON)
target_link_libraries(ui_dialogs_tests PRIVATE tarvolk_ui tarvolk_options Qt6::Test)
add_test(NAME ui_dialogs_tests COMMAND ui_dialogs_tests)
set_tests_properties(ui_dialogs_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    TIMEOUT 60)
