# Build helpers shared by every area.

include(GoogleTest)

set(ORVEX_WARNINGS -Wall -Wextra)

# ORVEX_SANITIZE=thread|address|address-pools builds every target of this
# build folder with that sanitizer (tools/sanitize.sh makes such a folder):
# "thread" is ThreadSanitizer, "address" AddressSanitizer with
# UndefinedBehaviorSanitizer (UB fatal) and the leak checker, under which the
# engine's pools hand every block to the heap. "address-pools" is the same
# sanitizers with the pools on, poisoning the memory they hold, and no leak
# check (Runtime/Allocator/LeakCheck.h). Thread and address cannot be
# combined. Outside libraries (GoogleTest, Mono...) stay uninstrumented.
set(ORVEX_SANITIZE "" CACHE STRING "Sanitizer for every target: empty, thread, address or address-pools (+undefined)")
set_property(CACHE ORVEX_SANITIZE PROPERTY STRINGS "" thread address address-pools)
if(ORVEX_SANITIZE)
  if(NOT ORVEX_SANITIZE MATCHES "^(thread|address|address-pools)$")
    message(FATAL_ERROR "ORVEX_SANITIZE must be empty, thread, address or address-pools, not '${ORVEX_SANITIZE}'")
  endif()
  set(ORVEX_SANITIZE_FLAGS -fsanitize=${ORVEX_SANITIZE})
  if(ORVEX_SANITIZE MATCHES "^address")
    set(ORVEX_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  endif()
  if(ORVEX_SANITIZE STREQUAL "address-pools")
    add_compile_definitions(ORVEX_POISON_POOLS=1)
  endif()
  add_compile_options(${ORVEX_SANITIZE_FLAGS} -fno-omit-frame-pointer)
  add_link_options(${ORVEX_SANITIZE_FLAGS})
  # ThreadSanitizer instruments every memory access at any optimisation level;
  # -O1 compiles the engine about a quarter faster than -O2.
  if(ORVEX_SANITIZE STREQUAL "thread")
    add_compile_options($<$<CONFIG:RelWithDebInfo>:-O1>)
  endif()
endif()

# RelWithDebInfo builds carry line tables only (-g1): stack traces and
# sanitizer reports need file and line, and the engine's sources compile about
# a quarter faster than with the full debug information. Turn this off for a
# build to step through with variables in view (or use a Debug build).
option(ORVEX_LINE_TABLES_ONLY "Line tables only (-g1) in RelWithDebInfo builds" ON)
if(ORVEX_LINE_TABLES_ONLY OR ORVEX_SANITIZE)
  add_compile_options($<$<CONFIG:RelWithDebInfo>:-g1>)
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

# Jumbo builds: each target's sources are compiled in batches, several files
# as one translation unit, so that the headers they share are read once per
# batch instead of once per file; that takes more than half off the compile
# time of a cold build. Most targets are one batch. The batch files include
# the sources by their path from the source root, so that a clone in another
# folder shares the compiler cache. Turn jumbo builds off to compile one file
# at a time (quicker to rebuild after editing one file, slower from cold).
#
# What one source declares at file scope reaches the sources after it in its
# batch. The batches keep each source's own world as far as that can be done
# without reading C++ fully:
# - Names with internal linkage (in an anonymous namespace, or static) must be
#   unique within a target: configuring fails, naming both files, when two
#   sources declare the same one, because in one translation unit they would
#   be one name, and two functions of one name with other parameters would
#   quietly become overloads of each other.
# - Macros a source defines end with it (push_macro/pop_macro around it).
# - Sources with file-scope using-directives share batches only with sources
#   that have the same directives.
# - A source that defines a macro before an include (a switch for a header,
#   which an earlier source of the batch may already have read), a source with
#   compile options or definitions of its own, and a source marked with the
#   property SKIP_UNITY_BUILD_INCLUSION compile alone.
option(ORVEX_JUMBO "Compile each target's sources in batches of several files" ON)
set(ORVEX_JUMBO_BATCH 24 CACHE STRING "Largest number of sources in one jumbo batch")
# Names that sources of one target may each declare: overloads meant to be
# found by argument-dependent lookup for each file's own types.
set(ORVEX_JUMBO_SHARED_NAMES PrintTo operator)

# _orvex_jumbo_scan(<path>)
# Reads what a batch must know of one source, into the caller's variables
# jumboNames (internal-linkage names at file scope), jumboDirectives (the
# namespaces of file-scope using-directives), jumboMacros (the macros it
# defines) and jumboAlone (TRUE when a define comes before an include).
# Written for the project's format (clang-format, no namespace indentation):
# file-scope declarations start in the first column and an anonymous
# namespace ends with "} // namespace".
function(_orvex_jumbo_scan PATH)
  file(STRINGS ${PATH} lines
       REGEX "^[A-Za-z_}]|^[ \t]*#[ \t]*(define|include)[ \t]|R\"[A-Za-z_0-9]*\\(")
  set(names)
  set(directives)
  set(macros)
  set(alone FALSE)
  set(defined FALSE)
  set(anonymous 0)
  set(rawEnd)
  foreach(line IN LISTS lines)
    # Raw string literals (shader texts) hold lines that only look like code.
    if(rawEnd)
      string(FIND "${line}" "${rawEnd}" at)
      if(at GREATER -1)
        set(rawEnd)
      endif()
      continue()
    endif()
    if(line MATCHES "R\"([A-Za-z_0-9]*)\\(")
      set(end ")${CMAKE_MATCH_1}\"")
      string(FIND "${line}" "R\"${CMAKE_MATCH_1}(" start)
      string(FIND "${line}" "${end}" at REVERSE)
      if(at LESS start)
        set(rawEnd "${end}")
      endif()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*define[ \t]+([A-Za-z_][A-Za-z_0-9]*)")
      list(APPEND macros ${CMAKE_MATCH_1})
      set(defined TRUE)
      continue()
    endif()
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]")
      if(defined)
        set(alone TRUE)
      endif()
      continue()
    endif()
    if(line MATCHES "^namespace[ \t]*({.*)?$")
      math(EXPR anonymous "${anonymous} + 1")
      continue()
    endif()
    if(line MATCHES "^}[ \t]*//[ \t]*namespace[ \t]*$")
      if(anonymous GREATER 0)
        math(EXPR anonymous "${anonymous} - 1")
      endif()
      continue()
    endif()
    if(line MATCHES "^using[ \t]+namespace[ \t]+([A-Za-z_0-9:]+)")
      list(APPEND directives ${CMAKE_MATCH_1})
      continue()
    endif()
    if(NOT line MATCHES "^static[ \t]" AND anonymous EQUAL 0)
      continue()
    endif()
    set(name)
    set(alias)
    if(line MATCHES "^(static[ \t]+)?(struct|class|union|enum)[ \t]+((class|struct)[ \t]+)?([A-Za-z_][A-Za-z_0-9]*)")
      set(name ${CMAKE_MATCH_5})
    elseif(line MATCHES "^using[ \t]+([A-Za-z_][A-Za-z_0-9]*)[ \t]*=")
      set(alias ${CMAKE_MATCH_1})
    elseif(line MATCHES "^typedef[ \t].*[^A-Za-z_0-9]([A-Za-z_][A-Za-z_0-9]*)[ \t]*;")
      set(alias ${CMAKE_MATCH_1})
    else()
      # A function or variable: the last word before the first ( = { [ or ;,
      # after at least a type.
      string(REGEX MATCH "^[^(={[;]*" head "${line}")
      if(head MATCHES "^[A-Za-z_][A-Za-z_0-9:<>,*& \t]*[ \t*&]([A-Za-z_][A-Za-z_0-9]*)[ \t]*$")
        set(name ${CMAKE_MATCH_1})
      endif()
    endif()
    if(alias)
      # An alias may be declared again for the same type: the name carries
      # its declaration, so that only aliases that differ clash.
      string(MAKE_C_IDENTIFIER "${line}" declaration)
      set(name "${alias}@${declaration}")
    endif()
    if(name AND NOT name IN_LIST ORVEX_JUMBO_SHARED_NAMES)
      list(APPEND names ${name})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(REMOVE_DUPLICATES directives)
  list(SORT directives)
  list(REMOVE_DUPLICATES macros)
  set(jumboNames ${names} PARENT_SCOPE)
  set(jumboDirectives ${directives} PARENT_SCOPE)
  set(jumboMacros ${macros} PARENT_SCOPE)
  set(jumboAlone ${alone} PARENT_SCOPE)
endfunction()

# orvex_jumbo(<Target>)
function(orvex_jumbo TARGET)
  get_target_property(sources ${TARGET} SOURCES)
  get_target_property(sourceDir ${TARGET} SOURCE_DIR)
  get_target_property(binaryDir ${TARGET} BINARY_DIR)
  set(batchable)
  set(groups)
  set(clashes)
  foreach(source ${sources})
    if(source MATCHES "^\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${sourceDir} NORMALIZE OUTPUT_VARIABLE path)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${path}" NORMALIZE inSource)
    cmake_path(IS_PREFIX PROJECT_BINARY_DIR "${path}" NORMALIZE inBuild)
    if(NOT path MATCHES "\\.cpp$" OR NOT inSource OR inBuild OR NOT EXISTS ${path})
      continue()
    endif()
    set(ownSettings)
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FLAGS INCLUDE_DIRECTORIES HEADER_FILE_ONLY
                     SKIP_UNITY_BUILD_INCLUSION)
      get_property(value SOURCE ${path} TARGET_DIRECTORY ${TARGET} PROPERTY ${property})
      list(APPEND ownSettings ${value})
    endforeach()
    if(ownSettings)
      continue()
    endif()
    _orvex_jumbo_scan(${path})
    if(jumboAlone)
      continue()
    endif()
    cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
    foreach(entry ${jumboNames})
      string(REGEX REPLACE "@.*" "" name "${entry}")
      if(DEFINED owner_${name} AND (entry STREQUAL name OR NOT entry IN_LIST declarations_${name}))
        list(APPEND clashes "  '${name}' in ${owner_${name}} and ${relative}")
      else()
        set(owner_${name} ${relative})
        list(APPEND declarations_${name} "${entry}")
      endif()
    endforeach()
    # Sources group by their using-directives.
    string(REPLACE ";" "," group "directives:${jumboDirectives}")
    string(MAKE_C_IDENTIFIER "${group}" group)
    if(NOT group IN_LIST groups)
      list(APPEND groups ${group})
    endif()
    list(APPEND members_${group} ${path})
    set(macros_${relative} ${jumboMacros})
    list(APPEND batchable ${path})
  endforeach()
  if(clashes)
    list(JOIN clashes "\n" clashes)
    message(SEND_ERROR "ORVEX_JUMBO: sources of ${TARGET} declare the same names with internal linkage "
                        "(anonymous namespace or static):\n${clashes}\n"
                        "Compiled as one translation unit they would be one name. Rename one of each pair, or "
                        "let a source compile alone: set_source_files_properties(<file> TARGET_DIRECTORY "
                        "${TARGET} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON).")
  endif()
  list(LENGTH batchable count)
  if(count LESS 2)
    return()
  endif()
  # Each group in batches of near-equal size, in path order.
  set(batchFiles)
  set(batch 0)
  foreach(group ${groups})
    set(members ${members_${group}})
    list(LENGTH members count)
    math(EXPR batchCount "(${count} + ${ORVEX_JUMBO_BATCH} - 1) / ${ORVEX_JUMBO_BATCH}")
    set(first 0)
    foreach(part RANGE 1 ${batchCount})
      math(EXPR last "${count} * ${part} / ${batchCount}")
      math(EXPR batch "${batch} + 1")
      set(content "// Sources of ${TARGET} compiled as one (ORVEX_JUMBO in cmake/Orvex.cmake).\n")
      set(index ${first})
      while(index LESS last)
        list(GET members ${index} path)
        cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR})
        set(push)
        set(pop)
        foreach(macro ${macros_${path}})
          string(APPEND push "#pragma push_macro(\"${macro}\")\n")
          string(APPEND pop "#pragma pop_macro(\"${macro}\")\n")
        endforeach()
        string(APPEND content "${push}#include \"${path}\"\n${pop}")
        math(EXPR index "${index} + 1")
      endwhile()
      set(batchFile ${binaryDir}/Jumbo/${TARGET}-${batch}.cpp)
      file(CONFIGURE OUTPUT ${batchFile} CONTENT "${content}")
      list(APPEND batchFiles ${batchFile})
      set(first ${last})
    endforeach()
  endforeach()
  set_property(SOURCE ${batchable} TARGET_DIRECTORY ${TARGET} PROPERTY HEADER_FILE_ONLY ON)
  # GCC checks that a class with linkage has no member or base of a type in an
  # anonymous namespace, except in the main file; in a batch every source is
  # an included file, so the check would flag what it accepts file by file.
  set_property(SOURCE ${batchFiles} TARGET_DIRECTORY ${TARGET} PROPERTY COMPILE_OPTIONS
               $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  target_sources(${TARGET} PRIVATE ${batchFiles})
  target_include_directories(${TARGET} PRIVATE ${PROJECT_SOURCE_DIR})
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

# orvex_targets_under(<var> <folder>)
# The build targets defined in <folder> (a source folder already added) and
# the folders below it.
function(orvex_targets_under VAR FOLDER)
  set(result)
  set(pending ${FOLDER})
  while(pending)
    list(POP_FRONT pending folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND result ${targets})
    list(APPEND pending ${children})
  endwhile()
  set(${VAR} ${result} PARENT_SCOPE)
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

# orvex_test_scripts(<Target> MANAGED <folder> OUTPUT <file.dll> SOURCES ... [REFERENCES dlls...])
# A test's scripts, compiled against copies made once in MANAGED (a test data
# folder's "Managed" folder, which several script assemblies may share) of the
# engine assembly and of the further assemblies REFERENCES names (each with
# its symbol file; the caller adds the dependency on the targets that make
# them).
function(orvex_test_scripts TARGET)
  cmake_parse_arguments(ARG "" "MANAGED;OUTPUT" "SOURCES;REFERENCES" ${ARGN})
  set(references)
  foreach(assembly ${ORVEX_ENGINE_ASSEMBLY} ${ARG_REFERENCES})
    get_filename_component(name ${assembly} NAME)
    set(copy ${ARG_MANAGED}/${name})
    get_property(copies GLOBAL PROPERTY ORVEX_TEST_ASSEMBLY_COPIES)
    if(NOT copy IN_LIST copies)
      set_property(GLOBAL APPEND PROPERTY ORVEX_TEST_ASSEMBLY_COPIES ${copy})
      add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${ARG_MANAGED}
        COMMAND ${CMAKE_COMMAND} -E copy ${assembly} ${assembly}.mdb ${ARG_MANAGED}/
        DEPENDS ${assembly})
    endif()
    list(APPEND references ${copy})
  endforeach()
  orvex_managed_assembly(${TARGET} OUTPUT ${ARG_OUTPUT} SOURCES ${ARG_SOURCES} REFERENCES ${references})
  add_dependencies(${TARGET} orvex-engine-api)
endfunction()
