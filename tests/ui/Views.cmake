# Tests of the frame and the views.
