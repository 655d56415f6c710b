# The default data's engine assembly passes the check: the player runs its
# frame and ends with exit code 0, and no layout sentence is logged.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${PLAYER} --data ${DATA_DIR} --root ${WORK_DIR}/root --headless --frames 1
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "expected exit code 0, got '${result}'\n${output}\n${errors}")
endif()
if("${output}${errors}" MATCHES "of the value type")
  message(FATAL_ERROR "a layout sentence was logged:\n${output}\n${errors}")
endif()
