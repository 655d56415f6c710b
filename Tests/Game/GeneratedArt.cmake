# Checks of the generated art (orvex-game-assets), by CHECK:
# - Repeat: two runs write the same bytes, and the same bytes as the build's
#   own description (BUILT_DESCRIPTION);
# - Build: the data builder makes "gameart.assets" and "scripts.assets" from
#   the description and the game's script table, binding the game's behaviours
#   from the assemblies of MANAGED_DIR, without a fault.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(generate out)
  execute_process(COMMAND ${GENERATOR} --out ${out} RESULT_VARIABLE result ERROR_VARIABLE errors TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "orvex-game-assets --out ${out}: exit code '${result}':\n${errors}")
  endif()
endfunction()

if(CHECK STREQUAL "Repeat")
  generate(${WORK_DIR}/first/gameart.assets.json)
  generate(${WORK_DIR}/second/gameart.assets.json)
  foreach(other ${WORK_DIR}/second/gameart.assets.json ${BUILT_DESCRIPTION})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/first/gameart.assets.json ${other}
                    RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      message(FATAL_ERROR "the generated art differs between ${WORK_DIR}/first/gameart.assets.json and ${other}")
    endif()
  endforeach()
elseif(CHECK STREQUAL "Build")
  generate(${WORK_DIR}/gameart.assets.json)
  execute_process(
    COMMAND ${DATABUILDER} --out ${WORK_DIR}/Data --managed ${MANAGED_DIR} ${WORK_DIR}/gameart.assets.json
            ${SCRIPTS_DESCRIPTION}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors
    TIMEOUT 60)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "orvex-databuilder: exit code '${result}':\n${output}${errors}")
  endif()
  foreach(file gameart.assets scripts.assets)
    if(NOT EXISTS ${WORK_DIR}/Data/${file})
      message(FATAL_ERROR "orvex-databuilder wrote no ${file}:\n${output}${errors}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()
