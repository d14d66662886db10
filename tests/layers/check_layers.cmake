# Fails when a client folder includes a header of a folder above it, or when a
# folder's sources lists compile another folder's files. The folders, from the
# bottom up: framework/; the core, app/; the drawing helpers, drawing/; the
# dialogs, dialogs/; the Torrents screen with its panes, torrents/; the frame, the
# view, the screen container and its other screens, shell/; the program's top,
# program/. Run by CTest as
#   cmake -DQVX_SOURCE_DIR=<tree> -P check_layers.cmake
# Each rule: a folder, then the folders its sources may not include.
set(rules
  "framework|app drawing dialogs torrents shell program"
  "app|drawing dialogs torrents shell program"
  "drawing|dialogs torrents shell program"
  "dialogs|torrents shell program"
  "torrents|shell program"
  "shell|program")

set(faults "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 above)
  string(REPLACE " " "|" above "${above}")
  file(GLOB sources "${QVX_SOURCE_DIR}/${folder}/*.h" "${QVX_SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"(${above})/")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH name "${QVX_SOURCE_DIR}" "${source}")
      string(STRIP "${line}" line)
      string(APPEND faults "  ${name}: ${line}\n")
    endforeach()
  endforeach()
endforeach()

foreach(folder framework app drawing dialogs torrents shell program)
  file(GLOB lists "${QVX_SOURCE_DIR}/${folder}/*.cmake")
  foreach(list_file IN LISTS lists)
    file(STRINGS "${list_file}" lines REGEX "^[ \t]*[A-Za-z_]+/[^ \t]*\\.cpp")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      if(NOT line MATCHES "^${folder}/")
        file(RELATIVE_PATH name "${QVX_SOURCE_DIR}" "${list_file}")
        string(APPEND faults "  ${name} compiles ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Folders out of their layer:\n${faults}")
endif()
