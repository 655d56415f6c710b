# A log entry names its source file from the project root, whichever folder
# the player was built in. The default data without its scripts' assembly
# logs entries with their location (the behaviours' scripts do not match,
# "(Filename: Runtime/Mono/MonoBehaviour.cpp Line: ...)"); every location the
# run prints must be a relative path to a file of the source tree.
file(REMOVE_RECURSE ${WORK_DIR})
file(COPY ${DATA_DIR}/ DESTINATION ${WORK_DIR}/Data)
file(REMOVE ${WORK_DIR}/Data/Managed/DefaultScripts.dll ${WORK_DIR}/Data/Managed/DefaultScripts.dll.mdb)
execute_process(
  COMMAND ${PLAYER} --data ${WORK_DIR}/Data --root ${WORK_DIR}/root --headless --frames 1
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 60)
set(log "${output}${errors}")
string(REGEX MATCHALL "\\((Error: [0-9-]+ )?Filename: [^\n]* Line: [0-9-]+\\)" locations "${log}")
if(NOT locations)
  message(FATAL_ERROR "expected log entries with their source location:\n${log}")
endif()
foreach(location ${locations})
  string(REGEX REPLACE "^.*Filename: (.*) Line: .*$" "\\1" file "${location}")
  if(IS_ABSOLUTE "${file}" OR file MATCHES "^\\.\\./" OR NOT EXISTS "${SOURCE_DIR}/${file}")
    message(FATAL_ERROR "'${file}' is not a file of the source tree named from its root:\n${log}")
  endif()
endforeach()
if(NOT log MATCHES "Filename: Runtime/[^\n]*\\.cpp Line: [0-9]+")
  message(FATAL_ERROR "expected a location in the engine's runtime sources:\n${log}")
endif()
