# The MySQL panel's schema tree of a database of 1,000 tables of 20 columns, on a MariaDB server
# the benchmark starts itself: listed over loopback, filled and painted. The tree is built into the
# benchmark with the client connection alone; it needs nothing else of its module.
pendrel_bench(mysql_schema_bench
              SOURCES ${CMAKE_CURRENT_LIST_DIR}/mysql_schema_bench.cpp ${PROJECT_SOURCE_DIR}/mysql/SchemaTree.cpp
              ${PROJECT_SOURCE_DIR}/mysql/SchemaTree.h
              LIBS platform_mysql Qt6::Widgets)
if(TARGET mysql_schema_bench)
  target_include_directories(mysql_schema_bench PRIVATE ${PROJECT_SOURCE_DIR}/mysql ${PROJECT_SOURCE_DIR}/app)
  target_compile_definitions(mysql_schema_bench PRIVATE
    MYSQL_SERVER_SCRIPT="${PROJECT_SOURCE_DIR}/scripts/mariadb-test-server.sh"
    MYSQL_FIXTURE="${PROJECT_SOURCE_DIR}/mysql/tests/data/fixture.sql"
    MYSQL_BENCH_DIR="${CMAKE_CURRENT_BINARY_DIR}/mysql-schema-bench")
endif()
