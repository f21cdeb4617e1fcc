# The builder window against a MariaDB server of its own: reading a large statement into the
# window, writing it back, and the schema tree of many databases.
pendrel_bench(querybuilder_window_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/querybuilder_window_bench.cpp
              LIBS querybuilder_widgets)
if(TARGET querybuilder_window_bench)
  target_compile_definitions(querybuilder_window_bench PRIVATE
    QB_SERVER_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/mariadb-test-server.sh"
    QB_FIXTURE="${PROJECT_SOURCE_DIR}/querybuilder/tests/data/fixture.sql"
    QB_BENCH_DIR="${CMAKE_CURRENT_BINARY_DIR}/querybuilder-window-bench")
endif()
