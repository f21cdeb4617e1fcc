# PHP pages through the built-in server and the CGI runner, against PHP's development server.
pendrel_bench(bench_run_cgi SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_cgi_bench.cpp LIBS run)
# The console runner under a flood of output from a child.
if(PENDREL_BENCH)
  add_executable(bench_run_console_writer ${PROJECT_SOURCE_DIR}/run/tests/fixtures/ConsoleFixture.cpp)
endif()
pendrel_bench(bench_run_console SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_console_bench.cpp LIBS run)
if(TARGET bench_run_console)
  add_dependencies(bench_run_console bench_run_console_writer)
  target_compile_definitions(bench_run_console PRIVATE RUN_CONSOLE_WRITER="$<TARGET_FILE:bench_run_console_writer>")
endif()
# Static files and the session page of Run Script's server, against PHP's development server.
pendrel_bench(bench_run_static SOURCES ${CMAKE_CURRENT_LIST_DIR}/run_static_bench.cpp LIBS run)
