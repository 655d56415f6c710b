# A data folder without "mainData": the shell's launch lines, the engine's
# text, then the shell's, and nothing after it; exit 1.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/data)
execute_process(
  COMMAND ${PLAYER} --data ${WORK_DIR}/data --root ${WORK_DIR}/root --headless --frames 1
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output)
set(expected "^-> registered mono modules (0x)?[0-9a-f]+\n-> applicationDidFinishLaunching\\(\\)\nMono path\\[0\\] = '${WORK_DIR}/data/Managed'\nNo mainData file was found, quitting player!\n   engine intialization failed\n$")
if(NOT result EQUAL 1)
  message(FATAL_ERROR "expected exit code 1, got '${result}'")
endif()
if(NOT output MATCHES "${expected}")
  message(FATAL_ERROR "unexpected output:\n${output}")
endif()

# A bad option is refused before anything starts.
execute_process(COMMAND ${PLAYER} --frames lots RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE error)
if(NOT result EQUAL 2 OR NOT error MATCHES "--frames needs a whole number")
  message(FATAL_ERROR "bad option: exit '${result}', stderr '${error}'")
endif()
