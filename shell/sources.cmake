# The frame and view, and the screen container with its screens.
include(${CMAKE_CURRENT_LIST_DIR}/frame_sources.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/screens_sources.cmake OPTIONAL)
