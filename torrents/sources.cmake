# The Torrents screen: the list and its detail panes, each with its own source list.
include(${CMAKE_CURRENT_LIST_DIR}/list_sources.cmake OPTIONAL)
include(${CMAKE_CURRENT_LIST_DIR}/detail_sources.cmake OPTIONAL)
