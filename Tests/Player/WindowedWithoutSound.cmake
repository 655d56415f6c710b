# Runs the player in a window (SDL's offscreen driver) on a machine whose
# sound device cannot be opened: OpenAL Soft's ALSA backend is pointed at a
# device that does not exist, and ALSOFT_LOGLEVEL is left unset as a user
# leaves it. The run prints one audio line, which names ALSOFT_DRIVERS, and
# runs on without sound: the level's audio filter runs, nothing is logged.
#
# The run fails on:
# - an exit code other than 0;
# - not exactly one line naming ALSOFT_DRIVERS;
# - any line from ALSA ("ALSA lib") or OpenAL Soft ("AL lib"), or the audio
#   start-up's failure texts ("FMOD failed");
# - any engine log entry (a line "(Filename: ... Line: ...)");
# - no "Audio filter: running" from level 0's camera filter, which runs on
#   the mixer thread only when the audio kit runs.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/alsoft.conf "[alsa]\ndevice = orvex-no-such-device\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=ALSOFT_LOGLEVEL --unset=DISPLAY --unset=WAYLAND_DISPLAY
    SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=alsa ALSOFT_CONF=${WORK_DIR}/alsoft.conf
    ${PLAYER} --data ${DATA_DIR} --root ${WORK_DIR}/root --frames 20
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  TIMEOUT 100)
set(log "${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "expected exit code 0, got '${result}'; log:\n${log}")
endif()
string(REGEX MATCHALL "[^\n]*ALSOFT_DRIVERS[^\n]*" named "${log}")
list(LENGTH named namedCount)
if(NOT namedCount EQUAL 1)
  message(FATAL_ERROR "expected one line naming ALSOFT_DRIVERS, found ${namedCount}:\n${log}")
endif()
if(log MATCHES "ALSA lib|AL lib|FMOD failed")
  message(FATAL_ERROR "ALSA, OpenAL Soft or the audio start-up printed more:\n${log}")
endif()
if(log MATCHES "\\((Error: [0-9-]+ )?Filename: [^\n]* Line: [0-9-]+\\)")
  message(FATAL_ERROR "the run logged an engine entry:\n${log}")
endif()
if(NOT log MATCHES "Audio filter: running\n")
  message(FATAL_ERROR "the audio kit did not run level 0's filter:\n${log}")
endif()
