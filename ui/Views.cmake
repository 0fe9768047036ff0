# The frame and the views: append their sources to TARVOLK_UI_SOURCES.
