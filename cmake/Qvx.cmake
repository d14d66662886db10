# Helpers shared by every CMakeLists.txt of the project.

# qvx_test(<name> SOURCES <files...> LIBS <libs...> [LABELS <labels...>])
# One GoogleTest executable per area; each test case becomes a CTest test so that
# `ctest -j` spreads them over the cores. The bound on a test's time is the runner's
# (`ctest --timeout`, which scripts/test and scripts/stress-tests give): a property
# here would override it, and a bound right for an idle machine is wrong for a busy
# one. Tests run in a sandbox: a private device
# root, registry and data folder under the build tree (see tests/support).
function(qvx_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  qvx_test_code(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} qvx_test_support GTest::gtest GTest::gmock Threads::Threads)
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  # The test list is read when ctest starts the executable's tests; on a busy
  # machine a sanitizer build's executable takes longer than the default 5 s
  # just to list them, and ctest then fails before running any.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    NO_PRETTY_VALUES
    PROPERTIES LABELS "${T_LABELS}"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# qvx_test_code(<target>)
# In the check build the code under test carries the sanitizers (and fuzzer coverage);
# the tests themselves are compiled plain and unoptimised, which halves their compile
# time. They still link the sanitizer runtimes, so every fault in the code they call is
# caught. The thread sanitizer build instruments the tests as well: a test thread that
# reads what the worker writes races as a screen would.
function(qvx_test_code target)
  if(QVX_SANITIZE OR QVX_FUZZ)
    target_compile_options(${target} PRIVATE -fno-sanitize=all -O0)
  endif()
endfunction()

# qvx_fuzzer(<name> <source> LIBS <libs...>)
function(qvx_fuzzer name source)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endfunction()
