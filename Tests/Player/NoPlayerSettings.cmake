# A "mainData" without the player settings (local ID 1): the shell's launch
# lines, the engine's text, then the shell's, and nothing after it; exit 1.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${PLAYER} --data ${DATA_DIR} --root ${WORK_DIR}/root --headless --frames 1
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output)
set(expected "^-> registered mono modules (0x)?[0-9a-f]+\n-> applicationDidFinishLaunching\\(\\)\nMono path\\[0\\] = '${DATA_DIR}/Managed'\nPlayerInitEngineNoGraphics settings: Could not preload global game manager #0\n   engine intialization failed\n$")
if(NOT result EQUAL 1)
  message(FATAL_ERROR "expected exit code 1, got '${result}'")
endif()
if(NOT output MATCHES "${expected}")
  message(FATAL_ERROR "unexpected output:\n${output}")
endif()
