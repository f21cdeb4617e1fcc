# The criteria grid: showing, painting and changing condition trees of 300 and 3,000 conditions.
pendrel_bench(querybuilder_criteria_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/querybuilder_criteria_bench.cpp
              LIBS querybuilder_widgets)
