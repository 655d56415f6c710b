# The game as a person starts it, headless: RUN "player" runs
# `orvex-player --headless --frames 120` without --data, RUN "play" runs
# `bash tools/play.sh` without arguments and without a display (the build
# folder BUILD_DIR is up to date, so it only checks and runs the player).
# Either run starts the game's data at its title and fails on:
# - an exit code other than 0;
# - an error, assertion or exception entry of the engine's log, or a failure
#   the player prints;
# - no "Game Center: the player is signed in." line (the title's social
#   manager signs the player in at start);
# - an image library's complaint (the sign-in loads the player's photo).
file(REMOVE_RECURSE ${WORK_DIR})
if(RUN STREQUAL "player")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env ORVEX_ROOT=${WORK_DIR}/root ${PLAYER} --headless --frames 120
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 100)
elseif(RUN STREQUAL "play")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ORVEX_BUILD_DIR=${BUILD_DIR}
            ORVEX_ROOT=${WORK_DIR}/root bash ${SOURCE_DIR}/tools/play.sh
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors TIMEOUT 300)
else()
  message(FATAL_ERROR "unknown RUN '${RUN}'")
endif()
set(log "${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "expected exit code 0, got '${result}'; log:\n${log}")
endif()
if(NOT log MATCHES "Mono path\\[0\\] = '[^\n]*/Game/Data/Managed'\n")
  message(FATAL_ERROR "the player did not run the game's data:\n${log}")
endif()
if(NOT log MATCHES "Game Center: the player is signed in\\.\n")
  message(FATAL_ERROR "the title did not sign the player in:\n${log}")
endif()
# The console does not show an entry's type: any line with an error, an
# assertion, an exception or a failure counts, except the driver's extension
# list, printed on the line after "Version:  " (Mesa lists "GL_KHR_no_error").
string(REGEX REPLACE "(Version:  [^\n]*\n)[^\n]*\n" "\\1" checkedLog "${log}")
if(checkedLog MATCHES "[^\n]*([Ee]rror|[Aa]ssert|[Ee]xception|failed)[^\n]*")
  message(FATAL_ERROR "the run reported a fault: '${CMAKE_MATCH_0}'; log:\n${log}")
endif()
if(log MATCHES "[^\n]*Not a JPEG file[^\n]*")
  message(FATAL_ERROR "an image library complained: '${CMAKE_MATCH_0}'; log:\n${log}")
endif()
