# The dialogs: append their sources to TARVOLK_UI_SOURCES.
