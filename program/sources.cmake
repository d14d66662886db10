# The program's top: the application object, the About box and the one ordered
# definition of the program's global objects. They go into the client library, so
# that every test and benchmark that links it has theApp and the globals; the
# entry routine, main.cpp, is the program's alone.
list(APPEND QVX_CLIENT_SOURCES
  program/CAboutDlg.cpp
  program/CQuorvelixApp.cpp
  program/qvxGlobals.cpp
)
