# The dialogs: pickers and settings pages, and the adding/creating dialogs.
include(${CMAKE_CURRENT_LIST_DIR}/pickers_sources.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/settings_sources.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/add_sources.cmake OPTIONAL)
