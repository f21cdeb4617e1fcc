# Build helpers of the object layer: interface definitions, in-process servers and proxy/stub
# libraries. The generator is comidl.py (Python 3).

# Both are cache entries so that the functions work in every folder of the tree. The system's
# Python 3 comes first (a wrapper found earlier on PATH may cost seconds per start).
set(PENDREL_COMIDL ${CMAKE_CURRENT_LIST_DIR}/comidl.py CACHE INTERNAL "interface generator")
find_program(PENDREL_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH DOC "Python 3 for the interface generator")
if(NOT PENDREL_PYTHON)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(PENDREL_PYTHON ${Python3_EXECUTABLE} CACHE FILEPATH "Python 3 for the interface generator" FORCE)
endif()

# pendrel_com_idl(<file.idl> HEADER_DIR <var> SOURCES <var> [DLL_CLSID <guid>])
# Generates <stem>.h and <stem>_ps.cpp (and <stem>_dll.cpp with DLL_CLSID) into the build tree;
# <var>s receive the folder of the header and the generated sources.
function(pendrel_com_idl idl)
  cmake_parse_arguments(I "" "HEADER_DIR;SOURCES;DLL_CLSID" "" ${ARGN})
  get_filename_component(stem ${idl} NAME_WE)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/idl)
  set(outputs ${dir}/${stem}.h ${dir}/${stem}_ps.cpp)
  set(args ${idl} ${dir})
  if(I_DLL_CLSID)
    list(APPEND outputs ${dir}/${stem}_dll.cpp)
    list(APPEND args --dll ${I_DLL_CLSID})
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${PENDREL_PYTHON} ${PENDREL_COMIDL} ${args}
    DEPENDS ${idl} ${PENDREL_COMIDL}
    COMMENT "Generating interfaces of ${stem}.idl" VERBATIM)
  list(REMOVE_ITEM outputs ${dir}/${stem}.h)
  set(${I_HEADER_DIR} ${dir} PARENT_SCOPE)
  set(${I_SOURCES} ${outputs} ${dir}/${stem}.h PARENT_SCOPE)
endfunction()

# pendrel_com_inproc_server(<name> SOURCES <files> [LIBS <targets>])
# An in-process server: a shared library lib<name>.so exporting only the server entry points
# (and GetProxyDllInfo for a proxy/stub library), so that its copy of the object layer binds to
# itself and never to the host's.
function(pendrel_com_inproc_server name)
  cmake_parse_arguments(S "" "" "SOURCES;LIBS" ${ARGN})
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}.exports)
  file(WRITE ${script} "{\n  global: DllGetClassObject; DllCanUnloadNow; DllRegisterServer; DllUnregisterServer; GetProxyDllInfo;\n  local: *;\n};\n")
  add_library(${name} SHARED ${S_SOURCES})
  target_compile_options(${name} PRIVATE ${PENDREL_WARNINGS})
  target_link_libraries(${name} PRIVATE platform_com ${S_LIBS})
  target_link_options(${name} PRIVATE -Wl,--version-script=${script})
  set_target_properties(${name} PROPERTIES LINK_DEPENDS ${script})
endfunction()

# pendrel_com_proxy_stub(<name> IDL <file.idl> CLSID <guid> [HEADER_DIR <var>])
# The proxy/stub library lib<name>.so of the interfaces of <file.idl>, registered as class <guid>.
# HEADER_DIR receives the folder of the generated header for the programs that use the interfaces.
function(pendrel_com_proxy_stub name)
  cmake_parse_arguments(P "" "IDL;CLSID;HEADER_DIR" "" ${ARGN})
  pendrel_com_idl(${P_IDL} HEADER_DIR dir SOURCES sources DLL_CLSID ${P_CLSID})
  pendrel_com_inproc_server(${name} SOURCES ${sources})
  target_include_directories(${name} PRIVATE ${dir})
  if(P_HEADER_DIR)
    set(${P_HEADER_DIR} ${dir} PARENT_SCOPE)
  endif()
endfunction()
