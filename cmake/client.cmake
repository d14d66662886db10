# The client: one static library made of the five subsystems' folders, plus the
# thin program executable (added once the main window exists).
set(QVX_CLIENT_SOURCES)
set(QVX_CLIENT_LIBS qvplatform qvxres)
foreach(area framework app shell torrents dialogs)
  if(EXISTS ${CMAKE_SOURCE_DIR}/${area}/sources.cmake)
    include(${area}/sources.cmake)
  endif()
endforeach()

if(QVX_CLIENT_SOURCES)
  add_library(qvxclient STATIC ${QVX_CLIENT_SOURCES})
  target_include_directories(qvxclient PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(qvxclient PUBLIC ${QVX_CLIENT_LIBS})
endif()
