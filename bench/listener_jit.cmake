# Debugging a page through php-cgi: from the IDE's request until the IDE has the session.
pendrel_bench(listener_jit_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/listener_jit_bench.cpp
  LIBS listener_core listener_testsupport)
if(TARGET listener_jit_bench)
  target_compile_definitions(listener_jit_bench PRIVATE
    EXTENSION_PAGE="${PROJECT_SOURCE_DIR}/listener/tests/pages/extension_page.php")
endif()
