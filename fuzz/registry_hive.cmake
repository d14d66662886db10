qvx_fuzzer(registry_hive_fuzzer ${CMAKE_CURRENT_LIST_DIR}/registry_hive_fuzzer.cpp LIBS qvplat_registry)
# The hive parser is internal to the layer.
target_compile_definitions(registry_hive_fuzzer PRIVATE QVX_PLATFORM_INTERNAL)
target_include_directories(registry_hive_fuzzer PRIVATE ${CMAKE_SOURCE_DIR}/platform)
