# Runs the player headless on its default data: level 0 at start, level 1
# loaded by level 0's script at frame 30 and announced by level 1's script,
# 120 frames, then quit.
#
# The run fails on:
# - an exit code other than 0;
# - any engine log entry: every entry the log prints (error, assertion,
#   warning or message) ends with its source location "(Filename: ... Line:
#   ...)" or "(Error: ... Filename: ...)", while the console does not show the
#   entry's type, so on the default data any such line counts as a fault;
# - any line with "error", "Error" or "failed" (start-up failures are printed
#   without a source location), except the driver's extension list, printed
#   on the line after "Version:  " (Mesa lists "GL_KHR_no_error");
# - a banner count other than one, or a missing level-1 load;
# - the engine assembly not loaded, or its reload not completed;
# - the default scripts' behaviour on level 0 not printing "Awake", then
#   "Start", then the field values its data stored, then one numbered "Update"
#   line per frame (1, 2, ... without a gap or repeat) from the first frame
#   until level 1 replaces level 0 (loaded at frame 30, so at least 29
#   frames).
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${PLAYER} --data ${DATA_DIR} --root ${WORK_DIR}/root --headless --frames 120
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 100)
set(log "${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "expected exit code 0, got '${result}'; log:\n${log}")
endif()
if(log MATCHES "\\((Error: [0-9-]+ )?Filename: [^\n]* Line: [0-9-]+\\)")
  message(FATAL_ERROR "the run logged an engine entry:\n${log}")
endif()
string(REGEX REPLACE "(Version:  [^\n]*\n)[^\n]*\n" "\\1" checkedLog "${log}")
if(checkedLog MATCHES "error|Error|failed")
  message(FATAL_ERROR "the run reported a failure:\n${log}")
endif()
string(REGEX MATCHALL "Initialize engine version: [^\n]*\n" banners "${log}")
list(LENGTH banners bannerCount)
if(NOT bannerCount EQUAL 1)
  message(FATAL_ERROR "expected the engine banner once, found ${bannerCount} times:\n${log}")
endif()
if(NOT log MATCHES "Creating OpenGLES2.0 graphics device\n")
  message(FATAL_ERROR "the player did not make the OpenGL ES 2.0 device:\n${log}")
endif()
if(NOT log MATCHES "Loaded level 1 \\(Garden\\)\n")
  message(FATAL_ERROR "level 1 was not loaded:\n${log}")
endif()
foreach(expected "Begin MonoManager ReloadAssembly\n" "Loading [^\n]*OrvexEngine\\.dll into Orvex Child Domain\n"
                 "- Completed reload, in [^\n]* seconds\n")
  if(NOT log MATCHES "${expected}")
    message(FATAL_ERROR "expected a line matching '${expected}':\n${log}")
  endif()
endforeach()
if(NOT log MATCHES "Loading [^\n]*DefaultScripts\\.dll into Orvex Child Domain\n")
  message(FATAL_ERROR "the default scripts were not loaded:\n${log}")
endif()
string(REGEX MATCHALL "Heartbeat: [^\n]*\n" heartbeat "${log}")
list(LENGTH heartbeat heartbeatCount)
if(heartbeatCount LESS 32)
  message(FATAL_ERROR "expected Awake, Start, the stored values and at least 29 Update lines of the behaviour:\n${log}")
endif()
list(GET heartbeat 0 awakeLine)
list(GET heartbeat 1 startLine)
if(NOT awakeLine STREQUAL "Heartbeat: Awake\n" OR NOT startLine STREQUAL "Heartbeat: Start\n")
  message(FATAL_ERROR "expected Awake, then Start, before the first Update:\n${log}")
endif()
list(GET heartbeat 2 valuesLine)
set(storedValues "Heartbeat: beats 3, greeting \"hello from the data\", offset (1, 2, 3), steps 1 2 4 8, target set\n")
if(NOT valuesLine STREQUAL storedValues)
  message(FATAL_ERROR "expected the values the data stored in the behaviour's fields, found '${valuesLine}':\n${log}")
endif()
math(EXPR lastIndex "${heartbeatCount} - 1")
set(frame 0)
foreach(index RANGE 3 ${lastIndex})
  math(EXPR frame "${frame} + 1")
  list(GET heartbeat ${index} updateLine)
  if(NOT updateLine STREQUAL "Heartbeat: Update ${frame}\n")
    message(FATAL_ERROR "expected 'Heartbeat: Update ${frame}', found '${updateLine}':\n${log}")
  endif()
endforeach()
