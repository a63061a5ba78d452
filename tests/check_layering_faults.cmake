# The layering check against a tree of its own (tests/layering_faults/):
# each file there says on its first line whether it breaks the layering on
# purpose or is allowed. The check must fail naming every file that breaks
# it and no file that is allowed.
# Run as: cmake -DCHECK=<check_layering.cmake> -DFAULTS=<tree> -P check_layering_faults.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FAULTS} -P ${CHECK}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
# CMake folds long messages: join the lines back before looking.
string(REGEX REPLACE "\n *" " " out "${out}")
if(code EQUAL 0)
  message(FATAL_ERROR "the layering check passed a tree that breaks it:\n${out}")
endif()
file(GLOB_RECURSE cases RELATIVE "${FAULTS}" "${FAULTS}/*.cpp")
set(wrong "")
foreach(case IN LISTS cases)
  file(STRINGS "${FAULTS}/${case}" first LIMIT_COUNT 1)
  string(FIND "${out}" "${FAULTS}/${case}:" at)
  if(first MATCHES "Breaks the layering" AND at EQUAL -1)
    list(APPEND wrong "${case} breaks the layering but was not named")
  elseif(first MATCHES "Allowed" AND NOT at EQUAL -1)
    list(APPEND wrong "${case} is allowed but was named")
  elseif(NOT first MATCHES "Breaks the layering|Allowed")
    list(APPEND wrong "${case} says neither whether it breaks the layering nor that it is allowed")
  endif()
endforeach()
if(wrong)
  list(JOIN wrong "\n" text)
  message(FATAL_ERROR "${text}\nthe check said:\n${out}")
endif()
list(LENGTH cases n)
message(STATUS "the layering check judged all ${n} cases right")
