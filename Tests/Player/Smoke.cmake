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
#   "Start", then the field values its data stored, then exactly "Update 1"
#   and "Update 30": it prints its first update and every 30th, and level 1
#   replaces level 0 after the update of frame 30;
# - no "Turntable: event" line from level 0's animated turntable before
#   level 1 loads;
# - level 0's falling crate not printing "Crate D landed on Ground" exactly once, before
#   level 1 is loaded.
# - level 0's camera filter (a script's OnAudioFilterRead on the master group,
#   run on the mixer thread) not printing "Audio filter: running" before
#   level 1 is loaded, which destroys it while the mixer runs.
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
set(expectedHeartbeat
    "Heartbeat: Awake\n"
    "Heartbeat: Start\n"
    "Heartbeat: beats 3, greeting \"hello from the data\", offset (1, 2, 3), steps 1 2 4 8, target set\n"
    "Heartbeat: Update 1\n"
    "Heartbeat: Update 30\n")
if(NOT heartbeat STREQUAL expectedHeartbeat)
  message(FATAL_ERROR "expected the behaviour's lines\n${expectedHeartbeat}\nfound\n${heartbeat}\nlog:\n${log}")
endif()
# Level 0's turntable plays its clip from the start; the clip's event, 0.1 s
# into each 2 s turn, reaches its script before level 1 replaces level 0.
if(NOT log MATCHES "Turntable: event\n.*Loaded level 1 \\(Garden\\)\n")
  message(FATAL_ERROR "the turntable's animation event did not reach its script on level 0:\n${log}")
endif()
if(NOT log MATCHES "Audio filter: running\n.*Loaded level 1 \\(Garden\\)\n")
  message(FATAL_ERROR "level 0's script audio filter did not run before level 1:\n${log}")
endif()
string(REGEX MATCHALL "Crate D landed on Ground\n" landings "${log}")
list(LENGTH landings landingCount)
string(FIND "${log}" "Crate D landed on Ground\n" landedAt)
string(FIND "${log}" "Loaded level 1 (Garden)\n" levelOneAt)
if(NOT landingCount EQUAL 1 OR landedAt GREATER levelOneAt)
  message(FATAL_ERROR "expected \"Crate D landed on Ground\" once before level 1 loads, found it ${landingCount} times:\n${log}")
endif()
