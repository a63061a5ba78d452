# Committed files that a generator of ours makes (the icon, the TESTGFX
# pictures) are its output, not hand edits: run it into a scratch folder and
# compare every file, both ways.
#   cmake -DGENERATOR=... -DCOMMITTED=... -DSCRATCH=... -DREMAKE="how to remake" -P check_generated.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${GENERATOR} ${SCRATCH} RESULT_VARIABLE made OUTPUT_QUIET)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "${GENERATOR} failed: ${made}")
endif()
file(GLOB_RECURSE committed RELATIVE ${COMMITTED} ${COMMITTED}/*)
file(GLOB_RECURSE generated RELATIVE ${SCRATCH} ${SCRATCH}/*)
list(SORT committed)
list(SORT generated)
if(NOT committed STREQUAL generated)
  message(FATAL_ERROR "files differ: committed ${committed}; made ${generated}")
endif()
if(committed STREQUAL "")
  message(FATAL_ERROR "no files in ${COMMITTED}")
endif()
foreach(name ${committed})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED}/${name} ${SCRATCH}/${name}
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${name} is not what the generator makes: run ${REMAKE}")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
