# --- adding, creating and fetching torrents ---
qvx_test(add_dialog_tests
  SOURCES add/add_texts_test.cpp add/create_torrent_test.cpp add/load_torrent_test.cpp add/url_download_test.cpp add/add_dialogs_test.cpp
          add/http_test_server.cpp ${CMAKE_SOURCE_DIR}/tests/unit/user/dialog_support.cpp
  LIBS qvxclient)
# The dialog runs use the dialog manager's scripted input and message boxes.
target_compile_definitions(add_dialog_tests PRIVATE QVX_PLATFORM_INTERNAL)
target_include_directories(add_dialog_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/add ${CMAKE_SOURCE_DIR}/platform
                                                   ${CMAKE_SOURCE_DIR}/tests/unit/user)
# --- end of adding, creating and fetching torrents ---
