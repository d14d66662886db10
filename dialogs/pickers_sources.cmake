# The file and folder pickers with their controls, and date formatting.
list(APPEND QVX_CLIENT_SOURCES
  dialogs/CDateTimeFormat.cpp
)
