# The committed TESTGFX pictures are what tools/make_testgfx makes: run it
# into a scratch folder and compare every file, both ways.
#   cmake -DMAKE_TESTGFX=... -DTESTGFX_DIR=... -DSCRATCH=... -P check_testgfx.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${MAKE_TESTGFX} ${SCRATCH} RESULT_VARIABLE made OUTPUT_QUIET)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "make_testgfx failed: ${made}")
endif()
file(GLOB committed RELATIVE ${TESTGFX_DIR} ${TESTGFX_DIR}/*)
file(GLOB generated RELATIVE ${SCRATCH} ${SCRATCH}/*)
list(SORT committed)
list(SORT generated)
if(NOT committed STREQUAL generated)
  message(FATAL_ERROR "TESTGFX differs: committed ${committed}; made ${generated}")
endif()
foreach(name ${committed})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${TESTGFX_DIR}/${name} ${SCRATCH}/${name}
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${name} is not what make_testgfx makes: run build/make_testgfx TESTGFX")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
