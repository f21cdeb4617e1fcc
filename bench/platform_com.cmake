# The object layer's channel: calls between two processes over the Unix-socket channel.
set(com_bench_servers ${PROJECT_SOURCE_DIR}/platform/com/tests/servers)
pendrel_com_proxy_stub(ComBenchPS IDL ${com_bench_servers}/ComTest.idl
  CLSID {7D3B1A90-51C4-4E2F-8B6A-2F0E9C4D1A11} HEADER_DIR com_bench_idl_dir)
pendrel_bench(bench_platform_com
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/platform_com_bench.cpp ${com_bench_servers}/TestObjects.cpp
          ${com_bench_idl_dir}/ComTest_ps.cpp
  LIBS platform_com)
target_include_directories(bench_platform_com PRIVATE ${com_bench_servers} ${com_bench_idl_dir})
target_compile_definitions(bench_platform_com PRIVATE COM_BENCH_PROXY_STUB="$<TARGET_FILE:ComBenchPS>")
add_dependencies(bench_platform_com ComBenchPS)
