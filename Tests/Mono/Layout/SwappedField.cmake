# An engine assembly whose value type declares two fields swapped: the check's
# sentence (SENTENCE) is logged, start-up ends through the global managers'
# step with the shell's text, exit code 1.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${PLAYER} --data ${DATA_DIR} --root ${WORK_DIR}/root --headless --frames 1
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 1)
  message(FATAL_ERROR "expected exit code 1, got '${result}'\n${output}\n${errors}")
endif()
string(FIND "${output}${errors}" "${SENTENCE}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the sentence is missing:\n${output}\n${errors}")
endif()
if(NOT output MATCHES "   gfx intialization failed\n$")
  message(FATAL_ERROR "the shell's text is not the last line:\n${output}")
endif()
