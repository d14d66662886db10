# The client: one static library made of the five subsystems' folders, the
# drawing helpers under the screens and the program's top, plus the thin program
# executable.
set(QVX_CLIENT_SOURCES)
set(QVX_CLIENT_LIBS qvplatform qvxres)
foreach(area framework app drawing shell torrents dialogs program)
  include(${area}/sources.cmake)
endforeach()

add_library(qvxclient STATIC ${QVX_CLIENT_SOURCES})
target_include_directories(qvxclient PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qvxclient PUBLIC ${QVX_CLIENT_LIBS})

# The program itself: a thin entry over the client library.
add_executable(quorvelix program/main.cpp)
target_link_libraries(quorvelix PRIVATE qvxclient)
