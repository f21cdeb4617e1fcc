# The builder window's grid pick lists and the sorting frame's refresh, on in-memory tables.
pendrel_bench(querybuilder_widgets_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/querybuilder_widgets_bench.cpp
              LIBS querybuilder_widgets)
