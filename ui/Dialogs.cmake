# SPDX-License-Identifier: Apache-2.0
# The dialogs: append their sources to TARVOLK_UI_SOURCES.
list(APPEND TARVOLK_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DropDownComboBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DropDownComboBox.h
    ${CMAKE_CURRENT_LIST_DIR}/EmailAlertDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EmailAlertDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/ListEditDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ListEditDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/SearchRateDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SearchRateDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/SearchWordsDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SearchWordsDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/WebSitesDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WebSitesDlg.h
)
