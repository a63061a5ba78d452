# The layering the build relies on, checked from the sources (cmake -P, so
# it runs wherever CMake does):
#  - app/, picture/ and render/ include only the program's own headers, the
#    seam headers directly in platform/ and C++ standard headers: no
#    platform/core/ or realisation header, no OS header, no Qt header;
#  - and within the program the includes go one way: app/ may include
#    render/ and picture/, render/ may include picture/, and of app/ both
#    include only the state record (app/app_state.h) and the message box
#    (app/messages.h);
#  - the seam headers themselves include only each other and the standard
#    library, so the program stays free of them by way of the seam too;
#  - app/ may also include the command lines' plain headers
#    (command_line/command_line.h and command_line/*_options.h), which in
#    turn include only each other and the standard library: the parser
#    library behind them stays out of the program;
#  - no file of platform/core/ includes an OS header except its per-system
#    files (*_posix.cpp, *_win32.cpp);
#  - the rasteriser (platform/core/raster/) includes only itself, the pixel
#    memory and the seam's types, blend codes and clipping: nothing of the
#    core above it, so it builds and is tested alone.
# Run as: cmake -DSOURCE_DIR=<repo> -P check_layering.cmake
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(failures "")

# A standard C++ header: <name> in lower case with no dot and no slash
# (<vector>, <cmath>); Qt's <QWidget> and the OS's <unistd.h> are not.
function(check_program_file file allowed_quoted rule)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*<([^>]*)>")
      set(name "${CMAKE_MATCH_1}")
      if(NOT name MATCHES "^[a-z_0-9]+$")
        list(APPEND failures "${file}: <${name}> is not a C++ standard header")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*\"([^\"]*)\"")
      set(name "${CMAKE_MATCH_1}")
      if(NOT name MATCHES "${allowed_quoted}")
        list(APPEND failures "${file}: \"${name}\": ${rule}")
      endif()
    endif()
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE program_files "${SOURCE_DIR}/app/*.cpp" "${SOURCE_DIR}/app/*.h"
     "${SOURCE_DIR}/picture/*.cpp" "${SOURCE_DIR}/picture/*.h"
     "${SOURCE_DIR}/render/*.cpp" "${SOURCE_DIR}/render/*.h")
set(seam "platform/[^/]+\\.h")
set(app_leaves "app/(app_state|messages)\\.h")
set(command_line_headers "command_line/(command_line|[a-z0-9_]+_options)\\.h")
foreach(f IN LISTS program_files)
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
  if(rel MATCHES "^picture/")
    check_program_file("${f}" "^(picture/[^/]+|${app_leaves}|${seam})$"
      "picture/ includes only picture/, app/app_state.h, app/messages.h and the seam")
  elseif(rel MATCHES "^render/")
    check_program_file("${f}" "^((render|picture)/[^/]+|${app_leaves}|${seam})$"
      "render/ includes only render/, picture/, app/app_state.h, app/messages.h and the seam")
  else()
    check_program_file("${f}" "^((app|picture|render)/[^/]+|${seam}|${command_line_headers})$"
      "the program includes nothing below the seam")
  endif()
endforeach()

file(GLOB command_line_files "${SOURCE_DIR}/command_line/*.h")
foreach(f IN LISTS command_line_files)
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${f}")
  if(rel MATCHES "^${command_line_headers}$")
    check_program_file("${f}" "^${command_line_headers}$"
      "a command line's plain header includes only the others and the standard library")
  endif()
endforeach()

file(GLOB seam_headers "${SOURCE_DIR}/platform/*.h")
foreach(f IN LISTS seam_headers)
  check_program_file("${f}" "^${seam}$" "a seam header includes only other seam headers")
endforeach()

# OS headers the core must leave to its per-system files.
set(os_header "^(unistd|fcntl|dirent|signal|pthread|dlfcn|poll|termios|windows|winbase|io|direct)\\.h$|^(sys|arpa|netinet|linux|mach)/")
file(GLOB_RECURSE core_files "${SOURCE_DIR}/platform/core/*.cpp" "${SOURCE_DIR}/platform/core/*.h")
foreach(f IN LISTS core_files)
  if(f MATCHES "_(posix|win32)\\.cpp$")
    continue()
  endif()
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line IN LISTS lines)
    if(line MATCHES "<([^>]*)>")
      set(name "${CMAKE_MATCH_1}")
      if(name MATCHES "${os_header}")
        list(APPEND failures "${f}: <${name}> belongs in a *_posix.cpp or *_win32.cpp file")
      endif()
    endif()
  endforeach()
endforeach()

file(GLOB_RECURSE raster_files "${SOURCE_DIR}/platform/core/raster/*")
foreach(f IN LISTS raster_files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "\"([^\"]*)\"" quoted "${line}")
    set(name "${CMAKE_MATCH_1}")
    if(NOT name MATCHES "^platform/(core/raster/[^/]+|core/pixel_memory\\.h|types\\.h|screen\\.h|clip\\.h)$")
      list(APPEND failures "${f}: \"${name}\": the rasteriser includes nothing of the core above it")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "layering broken:\n${text}")
endif()
message(STATUS "layering holds: ${SOURCE_DIR}")
