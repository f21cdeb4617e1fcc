# pendrel_com_inproc_server(<name> SOURCES <files> [LIBS <targets>])
# An in-process server: a shared library lib<name>.so exporting only the four server entry points
# (and GetProxyDllInfo for a proxy/stub library), so that its copy of the object layer binds to
# itself and never to the host's.
function(pendrel_com_inproc_server name)
  cmake_parse_arguments(S "" "" "SOURCES;LIBS" ${ARGN})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
  file(WRITE ${script} "{\n  global: DllGetClassObject; DllCanUnloadNow; DllRegisterServer; DllUnregisterServer; GetProxyDllInfo;\n  local: *;\n};\n")
  add_library(${name} SHARED ${S_SOURCES})
  target_compile_options(${name} PRIVATE ${PENDREL_WARNINGS})
  target_link_libraries(${name} PRIVATE platform_com ${S_LIBS})
  target_link_options(${name} PRIVATE -Wl,--version-script=${script} -Wl,--no-undefined)
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${script})
endfunction()
