# Build helpers shared by every area.

include(GoogleTest)

set(ORVEX_WARNINGS -Wall -Wextra)

# ORVEX_SANITIZE=thread|address builds every target of this build folder with
# that sanitizer (tools/sanitize.sh makes such a folder): "thread" is
# ThreadSanitizer, "address" AddressSanitizer with UndefinedBehaviorSanitizer
# (UB fatal). The two cannot be combined. Outside libraries (GoogleTest,
# Mono...) stay uninstrumented.
set(ORVEX_SANITIZE "" CACHE STRING "Sanitizer for every target: empty, thread or address (+undefined)")
set_property(CACHE ORVEX_SANITIZE PROPERTY STRINGS "" thread address)
if(ORVEX_SANITIZE)
  if(NOT ORVEX_SANITIZE MATCHES "^(thread|address)$")
    message(FATAL_ERROR "ORVEX_SANITIZE must be empty, thread or address, not '${ORVEX_SANITIZE}'")
  endif()
  set(ORVEX_SANITIZE_FLAGS -fsanitize=${ORVEX_SANITIZE})
  if(ORVEX_SANITIZE STREQUAL "address")
    set(ORVEX_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  endif()
  add_compile_options(${ORVEX_SANITIZE_FLAGS} -fno-omit-frame-pointer)
  add_link_options(${ORVEX_SANITIZE_FLAGS})
endif()

# ORVEX_FUZZ=ON builds the fuzz targets (orvex_fuzz_target). Under clang every
# target of the build folder gets coverage feedback, AddressSanitizer and
# UndefinedBehaviorSanitizer (UB fatal) and the fuzz targets link libFuzzer; with
# another compiler each fuzz target is a replay program that runs the inputs
# named on its command line once. Use a build folder of its own.
option(ORVEX_FUZZ "Build the fuzz targets (libFuzzer under clang, replay programs otherwise)" OFF)
set(ORVEX_LIBFUZZER OFF)
if(ORVEX_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  if(ORVEX_SANITIZE)
    message(FATAL_ERROR "ORVEX_FUZZ brings its own sanitizers; leave ORVEX_SANITIZE empty")
  endif()
  set(ORVEX_LIBFUZZER ON)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(ORVEX_FUZZ)
  message(STATUS "ORVEX_FUZZ: libFuzzer needs clang; the fuzz targets replay their inputs only")
endif()

# orvex_fuzz_target(<Name> SOURCES ... DEPENDS targets...)
# One fuzz target (a file defining LLVMFuzzerTestOneInput); nothing unless ORVEX_FUZZ.
function(orvex_fuzz_target NAME)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  if(NOT ORVEX_FUZZ)
    return()
  endif()
  add_executable(${NAME} ${ARG_SOURCES})
  target_compile_options(${NAME} PRIVATE ${ORVEX_WARNINGS})
  target_link_libraries(${NAME} PRIVATE ${ARG_DEPENDS})
  if(ORVEX_LIBFUZZER)
    target_link_options(${NAME} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${NAME} PRIVATE ${PROJECT_SOURCE_DIR}/Tests/Support/FuzzReplayMain.cpp)
  endif()
endfunction()

# orvex_path_definitions(<Target> <NAME>="<path>"...)
# Compile definitions that hold a path of this checkout or build folder. Each
# is given only to the target's sources that name it: a source compiled with a
# path of its checkout cannot share the compiler cache with a clone in another
# folder, and keeping the paths to the few files that read them lets every
# other source hit the cache. A source must name the definition itself (a
# header that names one sees it only where the source does too), and the
# sources are read when CMake runs: a source that starts to use one needs
# CMake to run again (until then the compiler reports the name as undeclared).
function(orvex_path_definitions TARGET)
  get_target_property(sources ${TARGET} SOURCES)
  get_target_property(sourceDir ${TARGET} SOURCE_DIR)
  foreach(definition ${ARGN})
    string(REGEX MATCH "^[A-Za-z_][A-Za-z_0-9]*" name "${definition}")
    foreach(source ${sources})
      if(NOT IS_ABSOLUTE ${source})
        set(source ${sourceDir}/${source})
      endif()
      if(NOT EXISTS ${source})
        continue()
      endif()
      file(STRINGS ${source} uses REGEX "${name}([^A-Za-z_0-9]|$)" LIMIT_COUNT 1)
      if(uses)
        set_property(SOURCE ${source} TARGET_DIRECTORY ${TARGET} APPEND PROPERTY COMPILE_DEFINITIONS "${definition}")
      endif()
    endforeach()
  endforeach()
endfunction()

# Adds each direct child folder of DIR that has a CMakeLists.txt.
function(orvex_add_subdirectories DIR)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/${DIR}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# orvex_area(<Area> SOURCES ... [DEPENDS targets...] [PRIVATE_DEPENDS targets...])
# Makes the static library Orvex<Area>. Includes are written from the project
# root ("Runtime/Allocator/MemoryManager.h").
function(orvex_area AREA)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  set(target Orvex${AREA})
  add_library(${target} STATIC ${ARG_SOURCES})
  # Core areas depend on each other in cycles: repeat each cycle on the link
  # line so a symbol first needed late in the cycle is still found.
  set_property(TARGET ${target} PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${ORVEX_WARNINGS})
  if(ARG_DEPENDS)
    target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
  endif()
  if(ARG_PRIVATE_DEPENDS)
    target_link_libraries(${target} PRIVATE ${ARG_PRIVATE_DEPENDS})
  endif()
endfunction()

# orvex_test(<Area> SOURCES ... DEPENDS targets...)
# One GoogleTest binary per area, every test labelled with the area.
function(orvex_test AREA)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  set(target Test${AREA})
  add_executable(${target} ${ARG_SOURCES})
  target_compile_options(${target} PRIVATE ${ORVEX_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS} OrvexTestSupport GTest::gtest GTest::gmock)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES LABELS ${AREA})
endfunction()

# orvex_benchmark(<Name> SOURCES ... DEPENDS targets...)
function(orvex_benchmark NAME)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(Bench${NAME} ${ARG_SOURCES})
  target_compile_options(Bench${NAME} PRIVATE ${ORVEX_WARNINGS})
  target_link_libraries(Bench${NAME} PRIVATE ${ARG_DEPENDS} benchmark::benchmark)
endfunction()

# orvex_managed_assembly(<Target> OUTPUT <file.dll> SOURCES ... [REFERENCES dlls...] [DEFINES symbols...])
# Compiles C# with mcs into a library assembly with its symbol file
# (<file.dll>.mdb) beside it.
find_program(ORVEX_MCS mcs)
function(orvex_managed_assembly TARGET)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;REFERENCES;DEFINES" ${ARGN})
  if(NOT ORVEX_MCS)
    message(FATAL_ERROR "mcs (Debian package mono-mcs) is needed to build ${TARGET}")
  endif()
  set(references)
  foreach(reference ${ARG_REFERENCES})
    list(APPEND references -r:${reference})
  endforeach()
  set(defines)
  foreach(define ${ARG_DEFINES})
    list(APPEND defines -define:${define})
  endforeach()
  get_filename_component(folder ${ARG_OUTPUT} DIRECTORY)
  add_custom_command(
    OUTPUT ${ARG_OUTPUT} ${ARG_OUTPUT}.mdb
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${ORVEX_MCS} -nologo -target:library -debug -out:${ARG_OUTPUT} ${references} ${defines} ${ARG_SOURCES}
    DEPENDS ${ARG_SOURCES} ${ARG_REFERENCES}
    COMMENT "Compiling managed assembly ${ARG_OUTPUT}"
    VERBATIM)
  add_custom_target(${TARGET} DEPENDS ${ARG_OUTPUT})
endfunction()
