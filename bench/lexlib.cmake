# Full analysis speed of the shipped lexer library's PHP lexer on real PHP code.
pendrel_bench(lexlib_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lexlib_bench.cpp LIBS engine)
if(TARGET lexlib_bench)
  target_compile_definitions(lexlib_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()

# The same text through the HTML/PHP lexer of the other editor component (Debian package
# libqscintilla2-qt6-dev), for comparison only: built when that package is installed.
if(PENDREL_BENCH)
  find_path(LEXLIB_QSCI_INCLUDE_DIR Qsci/qsciscintilla.h PATH_SUFFIXES qt6 x86_64-linux-gnu/qt6)
  find_library(LEXLIB_QSCI_LIBRARY NAMES qscintilla2_qt6)
  if(LEXLIB_QSCI_INCLUDE_DIR AND LEXLIB_QSCI_LIBRARY)
    pendrel_bench(lexlib_compare_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lexlib_compare_bench.cpp
                  LIBS engine Qt6::Widgets ${LEXLIB_QSCI_LIBRARY})
    target_include_directories(lexlib_compare_bench PRIVATE ${LEXLIB_QSCI_INCLUDE_DIR})
    target_compile_definitions(lexlib_compare_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  else()
    message(STATUS "libqscintilla2-qt6-dev not found: lexlib_compare_bench is not built")
  endif()
endif()

# Texts that once cost more than their length: unclosed elements, a long string, minified script.
pendrel_bench(lexlib_cases_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/lexlib_cases_bench.cpp LIBS engine)
if(TARGET lexlib_cases_bench)
  target_compile_definitions(lexlib_cases_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
