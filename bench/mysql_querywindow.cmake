# The query window on the panel fixture's 100,000-row table, on a MariaDB server the benchmark
# starts itself: choosing the table and running its statement until the grid's first page is
# painted, paging through the grid, and the memory the grid's rows hold.
pendrel_bench(mysql_querywindow_bench
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/mysql_querywindow_bench.cpp ${PROJECT_SOURCE_DIR}/mysql/frmExec.cpp
                      ${PROJECT_SOURCE_DIR}/mysql/frmExec.h ${PROJECT_SOURCE_DIR}/mysql/MyTableModel.cpp
                      ${PROJECT_SOURCE_DIR}/mysql/MyTableModel.h ${PROJECT_SOURCE_DIR}/mysql/RowStore.cpp
                      ${PROJECT_SOURCE_DIR}/app/Guard.cpp
              LIBS platform_mysql Qt6::Widgets)
if(TARGET mysql_querywindow_bench)
  set_target_properties(mysql_querywindow_bench PROPERTIES AUTOMOC ON)
  target_include_directories(mysql_querywindow_bench PRIVATE ${PROJECT_SOURCE_DIR}/mysql ${PROJECT_SOURCE_DIR}/app)
  target_compile_definitions(mysql_querywindow_bench PRIVATE
    MYSQL_SERVER_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/mariadb-test-server.sh"
    MYSQL_FIXTURE="${PROJECT_SOURCE_DIR}/mysql/tests/data/fixture.sql"
    MYSQL_BENCH_DIR="${CMAKE_CURRENT_BINARY_DIR}/mysql-querywindow-bench")
endif()
