# The frame and the views: append their sources to TARVOLK_UI_SOURCES.
list(APPEND TARVOLK_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Commands.h
    ${CMAKE_CURRENT_LIST_DIR}/ErrorsScrollDisplay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ErrorsScrollDisplay.h
    ${CMAKE_CURRENT_LIST_DIR}/HtmlDisplay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HtmlDisplay.h
    ${CMAKE_CURRENT_LIST_DIR}/LineListView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LineListView.h
    ${CMAKE_CURRENT_LIST_DIR}/MainFrame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainFrame.h
    ${CMAKE_CURRENT_LIST_DIR}/PaneSplitter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PaneSplitter.h
    ${CMAKE_CURRENT_LIST_DIR}/ProgressStatusBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgressStatusBar.h
    ${CMAKE_CURRENT_LIST_DIR}/ResourcePicture.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ResourcePicture.h
    ${CMAKE_CURRENT_LIST_DIR}/ScrollDisplay.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScrollDisplay.h
)
