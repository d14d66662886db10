qvx_fuzzer(menu_template_fuzzer ${CMAKE_CURRENT_LIST_DIR}/menu_template_fuzzer.cpp LIBS qvplat_user)
# The template reader is internal to the layer.
target_compile_definitions(menu_template_fuzzer PRIVATE QVX_PLATFORM_INTERNAL)
target_include_directories(menu_template_fuzzer PRIVATE ${CMAKE_SOURCE_DIR}/platform)
