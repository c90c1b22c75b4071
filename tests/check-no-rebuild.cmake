# An unchanged tree rebuilds nothing, also after configuring again (as a build script or an
# IDE does): configures the build folder once more, then builds it. Run by ctest after a
# complete build, so the build must find nothing to do; it fails when anything was redone,
# and names what and why.
#   cmake -DBUILD_DIR=<build folder> [-DTARGET=<the one target it is built with>] -P check-no-rebuild.cmake
execute_process(COMMAND ${CMAKE_COMMAND} ${BUILD_DIR} RESULT_VARIABLE configured OUTPUT_QUIET)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring ${BUILD_DIR} again failed")
endif()
set(target)
if(TARGET)
  set(target --target ${TARGET})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} ${target} -- -d explain
  OUTPUT_VARIABLE out ERROR_VARIABLE explain RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT out MATCHES "ninja: no work to do")
  message(FATAL_ERROR "an unchanged, built tree was rebuilt:\n${out}\n${explain}")
endif()
message(STATUS "no work to do")
