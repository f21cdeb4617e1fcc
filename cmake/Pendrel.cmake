# Shared build settings and helpers for every module.

set(PENDREL_WARNINGS -Wall -Wextra)
if(PENDREL_WERROR)
  list(APPEND PENDREL_WARNINGS -Werror)
endif()
set(PENDREL_SANITIZER_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)

if(PENDREL_SANITIZE)
  add_compile_options(${PENDREL_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()
if(PENDREL_TSAN)
  if(PENDREL_SANITIZE)
    message(FATAL_ERROR "PENDREL_TSAN and PENDREL_SANITIZE cannot be combined: use separate build folders")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(PENDREL_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # Libraries carry coverage for the fuzzer; only the fuzz executables link its driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Everything links with mold when the machine has it: several times faster than the default
# linker, and the test build links every module and some three hundred executables.
include(CheckLinkerFlag)
find_program(PENDREL_MOLD mold)
if(PENDREL_MOLD)
  check_linker_flag(CXX "-fuse-ld=mold" PENDREL_HAVE_MOLD)
  if(PENDREL_HAVE_MOLD)
    add_link_options(-fuse-ld=mold)
  endif()
endif()

# With PENDREL_MOC_ON_DEMAND (the CI build, configured afresh each time) the test, benchmark and
# fuzz executables run moc only when one of their sources declares a meta-object: a moc step and
# the compile of its output cost nearly as much as a small test file, and few tests need one.
# A developer's build keeps moc on for all of them, since a Q_OBJECT added later would only be
# seen at the next configure.
option(PENDREL_MOC_ON_DEMAND "Run moc for an executable only if its sources declare Qt meta-objects" OFF)
function(pendrel_moc_on_demand name)
  if(PENDREL_MOC_ON_DEMAND)
    set_property(GLOBAL APPEND PROPERTY PENDREL_MOC_CANDIDATES ${name})
  endif()
endfunction()
# Decided once every folder has added its sources (some add them after the target is made).
function(pendrel_decide_moc)
  get_property(targets GLOBAL PROPERTY PENDREL_MOC_CANDIDATES)
  foreach(target ${targets})
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    set(needed OFF)
    foreach(src ${sources})
      cmake_path(ABSOLUTE_PATH src BASE_DIRECTORY ${dir})
      if(NOT EXISTS ${src})
        # Generated at build time: it may declare one.
        set(needed ON)
        break()
      endif()
      file(STRINGS ${src} declared REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"")
      if(declared)
        set(needed ON)
        break()
      endif()
    endforeach()
    if(NOT needed)
      set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
  endforeach()
endfunction()
if(PENDREL_MOC_ON_DEMAND)
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL pendrel_decide_moc)
endif()

if(PENDREL_SHARED_MODULES)
  # A library that a module opens by bare name is then looked for on the program's run path too,
  # as when the module is linked into the program.
  add_link_options(-Wl,--disable-new-dtags)
endif()

# Precompiled headers (PENDREL_PCH, the CI build): what nearly every file of the tree includes is
# parsed once per library, and once for all test and benchmark executables together, instead of
# once per file. Off by default: a compiler cache cannot store what is compiled against them, and
# the developers' builds live on that cache.
set(PENDREL_STD_HEADERS <algorithm> <functional> <map> <memory> <string> <utility> <vector>)
set(PENDREL_QT_HEADERS <QByteArray> <QList> <QObject> <QString> <QStringList> <QVariant>)

# pendrel_headers_host(<name> HEADERS <headers> LIBS <targets>): an executable that only compiles the
# precompiled headers that executables of one kind (tests, benchmarks) reuse.
function(pendrel_headers_host name)
  cmake_parse_arguments(H "" "" "HEADERS;LIBS" ${ARGN})
  if(NOT PENDREL_PCH OR TARGET ${name})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/${name}.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "int main() { return 0; }\n")
  endif()
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${PENDREL_WARNINGS})
  target_link_libraries(${name} PRIVATE ${H_LIBS})
  target_precompile_headers(${name} PRIVATE ${PENDREL_STD_HEADERS} ${PENDREL_QT_HEADERS} ${H_HEADERS})
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
endfunction()

# pendrel_reuse_headers(<target> <host>): <target> compiles against the precompiled headers of <host>.
# It links Qt Core and Gui as the host does, for their headers and their code generation flags
# (which must be the host's), also where its own libraries need no Qt.
function(pendrel_reuse_headers target host)
  if(PENDREL_PCH AND TARGET ${host})
    target_link_libraries(${target} PRIVATE Qt6::Core Qt6::Gui)
    target_precompile_headers(${target} REUSE_FROM ${host})
  endif()
endfunction()

# pendrel_tests_in(<dir> LIBS <targets> [FIXTURES <fixtures>] [BATCH_PRELUDE <headers>]
#                  [SUPPORT <sources>] [DEFINITIONS <definitions>] [INCLUDES <dirs>] [DEPENDS <targets>])
# One test executable per <dir>/*_test.cpp, so that parallel work adds tests without list edits.
# SUPPORT sources are compiled into every one of them (once into a module's batch executable),
# with the DEFINITIONS and INCLUDES folders; DEPENDS targets are built before them.
# With PENDREL_TEST_BATCHES (the CI build) those executables are still defined, so a module can
# give one of them definitions, include folders or dependencies of its own, but the files of the
# ones it leaves as they are compile together, in unity batches, into one executable per module
# (<module>_tests): most of a test file's compile is parsing the same Qt and GoogleTest headers, and
# every executable is a link and a moc step of its own. CTest still lists every suite under its
# file's executable name. BATCH_PRELUDE names headers a batch reads before its first file: one that
# declares at global scope a name a module namespace also has would otherwise be ambiguous when a
# file before it in the batch said `using namespace` for that module.
option(PENDREL_TEST_BATCHES "Compile the plain test files of a module into one executable" OFF)
set(PENDREL_TEST_BATCH_SIZE 8 CACHE STRING "Test files per unity batch with PENDREL_TEST_BATCHES")
function(pendrel_tests_in dir)
  cmake_parse_arguments(T "" "" "LIBS;FIXTURES;LABELS;BATCH_PRELUDE;SUPPORT;DEFINITIONS;INCLUDES;DEPENDS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  get_filename_component(mod ${dir} DIRECTORY)
  get_filename_component(mod ${mod} NAME)
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    if(PENDREL_TEST_BATCHES AND PENDREL_TESTS)
      pendrel_test_executable(${mod}_${stem} SOURCES ${src} ${T_SUPPORT} LIBS ${T_LIBS})
      pendrel_test_extras(${mod}_${stem} "${T_DEFINITIONS}" "${T_INCLUDES}" "${T_DEPENDS}")
      pendrel_test_signature(${mod}_${stem} signature)
      set_target_properties(${mod}_${stem} PROPERTIES PENDREL_PLAIN_SIGNATURE "${signature}"
                            PENDREL_TEST_SOURCE ${src})
      set_property(DIRECTORY APPEND PROPERTY PENDREL_BATCH_CANDIDATES_${mod} ${mod}_${stem})
    else()
      pendrel_test(${mod}_${stem} SOURCES ${src} ${T_SUPPORT} LIBS ${T_LIBS} FIXTURES ${T_FIXTURES} LABELS ${T_LABELS})
      pendrel_test_extras(${mod}_${stem} "${T_DEFINITIONS}" "${T_INCLUDES}" "${T_DEPENDS}")
    endif()
  endforeach()
  if(PENDREL_TEST_BATCHES AND PENDREL_TESTS)
    set_property(DIRECTORY APPEND PROPERTY PENDREL_BATCH_MODULES ${mod})
    set_property(DIRECTORY PROPERTY PENDREL_BATCH_LIBS_${mod} ${T_LIBS})
    set_property(DIRECTORY PROPERTY PENDREL_BATCH_FIXTURES_${mod} ${T_FIXTURES})
    set_property(DIRECTORY PROPERTY PENDREL_BATCH_LABELS_${mod} ${T_LABELS})
    set_property(DIRECTORY PROPERTY PENDREL_BATCH_PRELUDE_${mod} ${T_BATCH_PRELUDE})
    set_property(DIRECTORY PROPERTY PENDREL_BATCH_SUPPORT_${mod} ${T_SUPPORT})
    set_property(DIRECTORY PROPERTY PENDREL_BATCH_DEFINITIONS_${mod} ${T_DEFINITIONS})
    set_property(DIRECTORY PROPERTY PENDREL_BATCH_INCLUDES_${mod} ${T_INCLUDES})
    set_property(DIRECTORY PROPERTY PENDREL_BATCH_DEPENDS_${mod} ${T_DEPENDS})
    get_property(deferred DIRECTORY PROPERTY PENDREL_BATCH_DEFERRED)
    if(NOT deferred)
      set_property(DIRECTORY PROPERTY PENDREL_BATCH_DEFERRED ON)
      # Decided when the folder is done, after its own settings for single tests.
      cmake_language(DEFER CALL pendrel_finish_test_batches)
    endif()
  endif()
endfunction()

# The definitions, include folders and dependencies pendrel_tests_in gives each of its executables.
function(pendrel_test_extras target definitions includes depends)
  if(definitions)
    target_compile_definitions(${target} PRIVATE ${definitions})
  endif()
  if(includes)
    target_include_directories(${target} PRIVATE ${includes})
  endif()
  if(depends)
    add_dependencies(${target} ${depends})
  endif()
endfunction()

# What a module may change on a test executable after making it.
function(pendrel_test_signature target out)
  set(signature "")
  foreach(property SOURCES COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES LINK_LIBRARIES
                   LINK_OPTIONS MANUALLY_ADDED_DEPENDENCIES BUILD_RPATH)
    get_target_property(value ${target} ${property})
    string(APPEND signature "${property}=${value};")
  endforeach()
  set(${out} "${signature}" PARENT_SCOPE)
endfunction()

# The gtest filter of the cases one test file defines: its suites, also parameterised and typed.
function(pendrel_test_file_filter src out)
  file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\([ \t]*[A-Za-z_][A-Za-z0-9_]*")
  set(suites "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*[A-Z_]+\\([ \t]*([A-Za-z_][A-Za-z0-9_]*)")
      list(APPEND suites ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
endfunction()

function(pendrel_finish_test_batches)
  get_property(modules DIRECTORY PROPERTY PENDREL_BATCH_MODULES)
  list(REMOVE_DUPLICATES modules)
  foreach(mod ${modules})
    get_property(candidates DIRECTORY PROPERTY PENDREL_BATCH_CANDIDATES_${mod})
    get_property(libs DIRECTORY PROPERTY PENDREL_BATCH_LIBS_${mod})
    get_property(fixtures DIRECTORY PROPERTY PENDREL_BATCH_FIXTURES_${mod})
    get_property(labels DIRECTORY PROPERTY PENDREL_BATCH_LABELS_${mod})
    get_property(prelude DIRECTORY PROPERTY PENDREL_BATCH_PRELUDE_${mod})
    get_property(support DIRECTORY PROPERTY PENDREL_BATCH_SUPPORT_${mod})
    get_property(definitions DIRECTORY PROPERTY PENDREL_BATCH_DEFINITIONS_${mod})
    get_property(includes DIRECTORY PROPERTY PENDREL_BATCH_INCLUDES_${mod})
    get_property(depends DIRECTORY PROPERTY PENDREL_BATCH_DEPENDS_${mod})
    set(props "")
    if(fixtures)
      list(APPEND props FIXTURES_REQUIRED "${fixtures}")
    endif()
    if(labels)
      list(APPEND props LABELS "${labels}")
    endif()
    set(batched "")
    foreach(target ${candidates})
      pendrel_test_signature(${target} signature)
      get_target_property(plain ${target} PENDREL_PLAIN_SIGNATURE)
      if(signature STREQUAL plain)
        # Still there to build and run by name; the module's executable runs its cases.
        set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
        list(APPEND batched ${target})
      else()
        pendrel_discover_batch(${target} "{\"prefix\": \"${target}.\", \"filter\": \"*\"}" "${props}")
      endif()
    endforeach()
    if(NOT batched)
      continue()
    endif()
    set(batch ${mod}_tests)
    set(sources "")
    foreach(target ${batched})
      get_target_property(src ${target} PENDREL_TEST_SOURCE)
      list(APPEND sources ${src})
    endforeach()
    pendrel_test_executable(${batch} SOURCES ${sources} ${support} LIBS ${libs})
    pendrel_test_extras(${batch} "${definitions}" "${includes}" "${depends}")
    pendrel_unity_batches(${batch} ${mod} ${PENDREL_TEST_BATCH_SIZE} "${sources}")
    if(prelude)
      # Before every file of a batch: the headers guard themselves, so only the first one counts.
      list(TRANSFORM prelude REPLACE "(.+)" "#include \"\\1\"")
      list(JOIN prelude "\n" prelude)
      set_target_properties(${batch} PROPERTIES UNITY_BUILD_CODE_BEFORE_INCLUDE "${prelude}")
    endif()
    # Each file's cases keep the name of its own executable; a suite two files share goes with
    # the first, and whatever no file's filter catches is still run, under the module's name.
    set(seen "")
    set(all_patterns "")
    set(groups "")
    foreach(target ${batched})
      get_target_property(src ${target} PENDREL_TEST_SOURCE)
      pendrel_test_file_filter(${src} suites)
      set(patterns "")
      foreach(suite ${suites})
        if(NOT suite IN_LIST seen)
          list(APPEND seen ${suite})
          list(APPEND patterns "${suite}.*" "${suite}/*" "*/${suite}.*" "*/${suite}/*")
        endif()
      endforeach()
      if(NOT patterns)
        continue()
      endif()
      list(APPEND all_patterns ${patterns})
      list(JOIN patterns ":" filter)
      list(APPEND groups "{\"prefix\": \"${target}.\", \"filter\": \"${filter}\"}")
    endforeach()
    list(JOIN all_patterns ":" rest)
    list(APPEND groups "{\"prefix\": \"${batch}.\", \"filter\": \"-${rest}\"}")
    pendrel_discover_batch(${batch} "${groups}" "${props}")
  endforeach()
endfunction()

# pendrel_discover_batch(<batch> <groups> <properties>): CTest lists the cases of a test
# executable (a batch or a single one) from one run of it (cmake/TestBatchDiscovery.py), before
# the tests start, each under the prefix of the group whose GoogleTest filter selects it, and runs
# them one suite per process. <groups> holds JSON objects {"prefix", "filter"}. GoogleTest's own
# discovery would start the executable once per group and run it once per case.
# PENDREL_TESTS_PER_CASE makes each case a test of its own, as GoogleTest's discovery does.
option(PENDREL_TESTS_PER_CASE "One CTest test per GoogleTest case instead of one per suite" OFF)
# What the slowest tests took, so that CTest starts them first on a machine that never ran them.
set(PENDREL_TEST_COSTS ${CMAKE_CURRENT_LIST_DIR}/TestCosts.txt)
function(pendrel_discover_batch batch groups props)
  set(json_properties "")
  while(props)
    list(POP_FRONT props name value)
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    list(APPEND json_properties "[\"${name}\", \"${value}\"]")
  endwhile()
  list(JOIN json_properties ", " json_properties)
  list(JOIN groups ",\n  " groups)
  set(plan ${CMAKE_CURRENT_BINARY_DIR}/${batch}_discovery.json)
  if(PENDREL_TESTS_PER_CASE)
    set(per_case true)
  else()
    set(per_case false)
  endif()
  file(CONFIGURE OUTPUT ${plan} @ONLY CONTENT "{\"workdir\": \"${CMAKE_CURRENT_SOURCE_DIR}\", \"timeout\": 60,
 \"per_case\": ${per_case}, \"costs\": \"${PENDREL_TEST_COSTS}\",
 \"properties\": [${json_properties}],
 \"groups\": [
  ${groups}]}
")
  set(python python3)
  if(PENDREL_PYTHON)
    set(python ${PENDREL_PYTHON})
  endif()
  set(script ${PROJECT_SOURCE_DIR}/cmake/TestBatchDiscovery.py)
  set(ctest_file ${CMAKE_CURRENT_BINARY_DIR}/${batch}_tests.cmake)
  set(ctest_include ${CMAKE_CURRENT_BINARY_DIR}/${batch}_include.cmake)
  file(GENERATE OUTPUT ${ctest_include} CONTENT
"set(exe \"$<TARGET_FILE:${batch}>\")
if(EXISTS \"\${exe}\")
  if(NOT EXISTS \"${ctest_file}\" OR NOT \"${ctest_file}\" IS_NEWER_THAN \"\${exe}\" OR
     NOT \"${ctest_file}\" IS_NEWER_THAN \"${plan}\" OR NOT \"${ctest_file}\" IS_NEWER_THAN \"${script}\" OR
     NOT \"${ctest_file}\" IS_NEWER_THAN \"${PENDREL_TEST_COSTS}\")
    execute_process(COMMAND \"${python}\" \"${script}\" \"${plan}\" \"\${exe}\" \"${ctest_file}\"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"Could not list the tests of \${exe}\")
    endif()
  endif()
  include(\"${ctest_file}\")
else()
  add_test(${batch}_NOT_BUILT ${batch}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ctest_include})
endfunction()

# pendrel_module(<name> [QT <Qt components>] [DEPS <targets>] [SOURCES <files>] [FOLDERS <subfolders>])
# A library for one module (static, or shared with PENDREL_SHARED_MODULES); without SOURCES, every .cpp in the calling folder
# (not in tests/ or fuzz/) is taken, so parallel work on one module needs no list edits. FOLDERS names subfolders whose
# files belong to the module too; each is on the include path, so units keep including each other by name.
function(pendrel_module name)
  cmake_parse_arguments(M "" "DIR" "QT;DEPS;SOURCES;FOLDERS" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(M_INCLUDE ${M_DIR})
  foreach(folder ${M_FOLDERS})
    list(APPEND M_INCLUDE ${M_DIR}/${folder})
  endforeach()
  if(NOT M_SOURCES)
    foreach(folder ${M_INCLUDE})
      file(GLOB folder_sources CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
      list(APPEND M_SOURCES ${folder_sources})
    endforeach()
  endif()
  if(PENDREL_SHARED_MODULES)
    add_library(${name} SHARED ${M_SOURCES})
  else()
    add_library(${name} STATIC ${M_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${M_INCLUDE})
  target_compile_options(${name} PRIVATE ${PENDREL_WARNINGS})
  if(PENDREL_PCH)
    if(M_QT)
      target_precompile_headers(${name} PRIVATE ${PENDREL_STD_HEADERS} ${PENDREL_QT_HEADERS})
    else()
      target_precompile_headers(${name} PRIVATE ${PENDREL_STD_HEADERS})
    endif()
  endif()
  foreach(qt ${M_QT})
    target_link_libraries(${name} PUBLIC Qt6::${qt})
  endforeach()
  if(M_DEPS)
    target_link_libraries(${name} PUBLIC ${M_DEPS})
  endif()
  pendrel_unity_module(${name} "${M_SOURCES}")
endfunction()

# With PENDREL_UNITY_MODULES (the CI build) a module's sources compile in unity batches: after the
# precompiled headers, most of a file's compile is instantiating and emitting the same inline Qt
# and standard library code that its neighbours emit too. Files that define the same name at file
# scope go into different batches (cmake/TestBatches.py), so a file never sees another's helper
# where its own was meant; a batch that still does not compile is compiled file by file
# (cmake/UnityFallback.py).
option(PENDREL_UNITY_MODULES "Compile the sources of each module in unity batches" OFF)
set(PENDREL_UNITY_MODULE_BATCH_SIZE 8 CACHE STRING "Sources per unity batch with PENDREL_UNITY_MODULES")
function(pendrel_unity_module name sources)
  if(NOT PENDREL_UNITY_MODULES)
    return()
  endif()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources count)
  if(count LESS 2)
    return()
  endif()
  pendrel_unity_batches(${name} ${name} ${PENDREL_UNITY_MODULE_BATCH_SIZE} "${sources}")
endfunction()

# pendrel_unity_batches(<target> <group prefix> <batch size> <sources>): <target> compiles <sources>
# in unity batches (groups <prefix>_0, _1, ...); files that define the same name at file scope go
# into different batches, and a batch that does not compile is compiled file by file.
function(pendrel_unity_batches target prefix size sources)
  execute_process(COMMAND python3 ${PROJECT_SOURCE_DIR}/cmake/TestBatches.py ${size} ${sources}
                  OUTPUT_VARIABLE groups RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmake/TestBatches.py could not batch the sources of ${target}")
  endif()
  string(REGEX REPLACE "\n$" "" groups "${groups}")
  string(REPLACE "\n" ";" groups "${groups}")
  foreach(src group IN ZIP_LISTS sources groups)
    set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${prefix}_${group})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP
    CXX_COMPILER_LAUNCHER "python3;${PROJECT_SOURCE_DIR}/cmake/UnityFallback.py;${CMAKE_CXX_COMPILER_LAUNCHER}")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A type in a file's anonymous namespace is fine; in a batch the file counts as a header.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()

# pendrel_test_executable(<name> SOURCES <files> LIBS <targets>): the executable of a test, linked
# with tests/TestMain.cpp (compiled once, as pendrel_test_main), which sets its environment.
function(pendrel_test_executable name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${PENDREL_WARNINGS})
  target_compile_definitions(${name} PRIVATE PENDREL_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  pendrel_moc_on_demand(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} pendrel_test_main)
  pendrel_reuse_headers(${name} pendrel_test_headers)
endfunction()

# pendrel_screen_test(<name> SOURCES <files> LIBS <targets>)
# A GoogleTest executable run as one test on a private X server, for what only a real window
# system shows: windows of their own, which one is active, screenshots (saved beside the test).
function(pendrel_screen_test name)
  if(NOT PENDREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  pendrel_test_executable(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS})
  pendrel_xvfb_test(${name} SCREEN 1280x800x24 TIMEOUT 120 COMMAND $<TARGET_FILE:${name}>)
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# pendrel_xvfb_test(<name> SCREEN <width>x<height>x<depth> TIMEOUT <seconds> COMMAND <command...>)
# A test whose command runs on a private X server through the xcb platform.
# (The X client libraries leak a D-Bus buffer at exit, which is not ours to report.)
function(pendrel_xvfb_test name)
  cmake_parse_arguments(X "" "SCREEN;TIMEOUT" "COMMAND" ${ARGN})
  # Each fixture of a test makes and ends its own application, so the server sees its last client
  # go between cases; without -noreset it resets then, and a case that connects during the reset
  # finds no server.
  add_test(NAME ${name}
           COMMAND xvfb-run -a -s "-screen 0 ${X_SCREEN} -noreset" env QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0
                   ${X_COMMAND})
  # xvfb-run -a picks the first free display number without a lock, so two started at once can
  # pick the same one and the second ends the first one's server: one private X server at a time.
  set_tests_properties(${name} PROPERTIES TIMEOUT ${X_TIMEOUT} RESOURCE_LOCK x-server)
  pendrel_test_cost(${name})
endfunction()

# pendrel_test_cost(<test>): the COST cmake/TestCosts.txt gives <test>, if it lists it.
function(pendrel_test_cost test)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PENDREL_TEST_COSTS})
  file(STRINGS ${PENDREL_TEST_COSTS} cost REGEX "^${test} [0-9]+$")
  if(cost)
    string(REPLACE "${test} " "" cost "${cost}")
    set_tests_properties(${test} PROPERTIES COST ${cost})
  endif()
endfunction()

# pendrel_test(<name> SOURCES <files> LIBS <targets> [FIXTURES <ctest fixtures>] [LABELS <labels>]
#              [RESOURCE_LOCK <resources>])
# A GoogleTest executable whose suites CTest runs one by one; tests/TestMain.cpp sets its environment.
function(pendrel_test name)
  if(NOT PENDREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;FIXTURES;LABELS;RESOURCE_LOCK" ${ARGN})
  pendrel_test_executable(${name} SOURCES ${T_SOURCES} LIBS ${T_LIBS})
  set(props "")
  if(T_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${T_FIXTURES}")
  endif()
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  pendrel_discover_batch(${name} "{\"prefix\": \"${name}.\", \"filter\": \"*\"}" "${props}")
endfunction()

# pendrel_fuzz(<name> SOURCES <files> LIBS <targets>): a libFuzzer target with clang and
# PENDREL_FUZZ; with PENDREL_FUZZ_REPLAY (any compiler) the same entry linked to a plain main that
# replays input files, so the targets build everywhere and a found crash can be rerun.
function(pendrel_fuzz name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  if(PENDREL_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE ${PENDREL_WARNINGS} -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  elseif(PENDREL_FUZZ_REPLAY)
    if(NOT TARGET pendrel_fuzz_replay_main)
      add_library(pendrel_fuzz_replay_main STATIC ${PROJECT_SOURCE_DIR}/tests/FuzzReplayMain.cpp)
      target_compile_options(pendrel_fuzz_replay_main PRIVATE ${PENDREL_WARNINGS})
      set_target_properties(pendrel_fuzz_replay_main PROPERTIES AUTOMOC OFF)
    endif()
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE ${PENDREL_WARNINGS})
    target_link_libraries(${name} PRIVATE pendrel_fuzz_replay_main)
  else()
    return()
  endif()
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  pendrel_moc_on_demand(${name})
endfunction()

# pendrel_fuzz_in(<dir> LIBS <targets>): one fuzz target per <dir>/*_fuzz.cpp.
function(pendrel_fuzz_in dir)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
  get_filename_component(mod ${dir} DIRECTORY)
  get_filename_component(mod ${mod} NAME)
  foreach(src ${sources})
    get_filename_component(stem ${src} NAME_WE)
    pendrel_fuzz(${mod}_${stem} SOURCES ${src} LIBS ${F_LIBS})
  endforeach()
endfunction()

# pendrel_bench(<name> SOURCES <files> LIBS <targets>): a Google Benchmark executable.
function(pendrel_bench name)
  if(NOT PENDREL_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${PENDREL_WARNINGS})
  pendrel_moc_on_demand(${name})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  pendrel_reuse_headers(${name} pendrel_bench_headers)
endfunction()
