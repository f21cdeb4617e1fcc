# Our editor beside the other editor component packaged by Debian (libqscintilla2-qt6-dev, linked
# here only as the yardstick) on real PHP files made from the php-symfony packages at run time.
if(PENDREL_BENCH)
  find_path(EDITOR_QSCI_INCLUDE_DIR Qsci/qsciscintilla.h PATH_SUFFIXES qt6 x86_64-linux-gnu/qt6)
  find_library(EDITOR_QSCI_LIBRARY NAMES qscintilla2_qt6)
  if(EDITOR_QSCI_INCLUDE_DIR AND EDITOR_QSCI_LIBRARY)
    pendrel_bench(editor_realfiles_bench SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/editor_realfiles_bench.cpp
                  LIBS editor Qt6::Test ${EDITOR_QSCI_LIBRARY})
    target_include_directories(editor_realfiles_bench PRIVATE ${EDITOR_QSCI_INCLUDE_DIR})
    target_compile_definitions(editor_realfiles_bench PRIVATE LEXLIB_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  else()
    message(STATUS "libqscintilla2-qt6-dev not found: editor_realfiles_bench is not built")
  endif()
endif()
