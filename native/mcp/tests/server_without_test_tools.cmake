# Configures the project as on a machine with only what the server needs: GoogleTest and Google
# Benchmark are hidden from the search. The configure must succeed with the server target in it,
# name what is missing, and leave a test that fails, so a test run cannot pass without them.
# Given: SOURCE_DIR, BINARY_DIR, GENERATOR, CTEST.
file(REMOVE_RECURSE ${BINARY_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BINARY_DIR} -G ${GENERATOR}
          -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
  RESULT_VARIABLE configure_result
  OUTPUT_VARIABLE configure_output
  ERROR_VARIABLE configure_errors)
if(NOT configure_result EQUAL 0)
  message(FATAL_ERROR "configure without the test packages failed:\n${configure_errors}")
endif()
if(NOT configure_errors MATCHES "not found: GoogleTest, Google Benchmark")
  message(FATAL_ERROR "configure did not name the missing packages:\n${configure_errors}")
endif()
if(NOT EXISTS ${BINARY_DIR}/native/mcp/CMakeFiles/velmora-mcp.dir)
  message(FATAL_ERROR "configure without the test packages has no server target")
endif()
execute_process(
  COMMAND ${CTEST} -N
  WORKING_DIRECTORY ${BINARY_DIR}
  OUTPUT_VARIABLE listed)
if(NOT listed MATCHES "MissingTestPackages")
  message(FATAL_ERROR "no failing test names the missing packages:\n${listed}")
endif()
file(REMOVE_RECURSE ${BINARY_DIR})
