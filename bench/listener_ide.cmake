# Debug sessions end to end with the fake IDE in a process of its own, over the channel: break
# round trips, evaluations inside one break, log lines, a hundred sessions attaching at once.
pendrel_bench(listener_ide_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/listener_ide_bench.cpp
  LIBS listener_core listener_testsupport)
if(TARGET listener_ide_bench)
  target_include_directories(listener_ide_bench PRIVATE ${PROJECT_SOURCE_DIR}/listener/testsupport/fakeide
    $<TARGET_PROPERTY:FakeIde,INCLUDE_DIRECTORIES>)
  target_compile_definitions(listener_ide_bench PRIVATE HARWICK_BINARY_DIR="$<TARGET_FILE_DIR:FakeIde>")
  add_dependencies(listener_ide_bench FakeIde FakeIdeControlPS Tessivo)
endif()
