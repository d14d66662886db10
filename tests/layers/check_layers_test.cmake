# The layer check itself: on a small tree whose folders include only downward it
# passes; one include across a rule (or a sources list compiling another folder's
# file) makes it fail and name the file. Run by CTest as
#   cmake -DQVX_CHECK=<check_layers.cmake> -DQVX_WORK_DIR=<scratch folder> -P check_layers_test.cmake

# Each case: the file written into the tree, then its one line.
set(faulty
  "torrents/probe.cpp|#include \"shell/qvxSkin.h\""
  "torrents/probe.h|#include \"shell/CMainView.h\""
  "torrents/probe.cpp|#include \"program/CQuorvelixApp.h\""
  "dialogs/probe.cpp|#include \"shell/CMainView.h\""
  "dialogs/probe.h|  #  include \"torrents/CDownloadsWnd.h\""
  "drawing/probe.cpp|#include \"shell/qvxSkin.h\""
  "drawing/probe.cpp|#include \"torrents/CDownloadsWnd.h\""
  "drawing/probe.cpp|#include \"dialogs/CCommentDlg.h\""
  "app/probe.cpp|#include \"drawing/qvPNGIcons.h\""
  "framework/probe.cpp|#include \"drawing/CMemDC.h\""
  "drawing/sources.cmake|  shell/qvxSkin.cpp")

# What every folder may include: what lies below it.
set(sound
  "framework/a.cpp|#include \"framework/b.h\""
  "app/a.cpp|#include \"framework/b.h\""
  "drawing/a.cpp|#include \"framework/b.h\""
  "drawing/sources.cmake|  drawing/a.cpp"
  "dialogs/a.cpp|#include \"drawing/CMemDC.h\""
  "dialogs/b.cpp|#include \"app/qvDownload.h\""
  "torrents/a.cpp|#include \"drawing/qvPNGIcons.h\""
  "torrents/b.cpp|#include \"dialogs/CCommentDlg.h\""
  "shell/a.cpp|#include \"torrents/CDownloadsWnd.h\""
  "program/a.cpp|#include \"shell/CMainFrame.h\"")

function(write_tree tree)
  file(REMOVE_RECURSE "${tree}")
  foreach(entry IN LISTS ARGN)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} name)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${entry}" ${start} -1 line)
    file(APPEND "${tree}/${name}" "${line}\n")
  endforeach()
endfunction()

function(run_check tree result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DQVX_SOURCE_DIR=${tree} -P ${QVX_CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} "${result}" PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

set(tree "${QVX_WORK_DIR}/tree")
set(failures "")

write_tree("${tree}" ${sound})
run_check("${tree}" result output)
if(NOT result EQUAL 0)
  string(APPEND failures "the sound tree failed the check:\n${output}\n")
endif()

foreach(entry IN LISTS faulty)
  string(FIND "${entry}" "|" bar)
  string(SUBSTRING "${entry}" 0 ${bar} name)
  write_tree("${tree}" ${sound} "${entry}")
  run_check("${tree}" result output)
  if(result EQUAL 0)
    string(APPEND failures "passed with ${entry}\n")
  elseif(NOT output MATCHES "  ${name}")
    string(APPEND failures "failed with ${entry} without naming ${name}:\n${output}\n")
  endif()
endforeach()
file(REMOVE_RECURSE "${tree}")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
