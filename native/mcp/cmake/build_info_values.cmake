# Writes the build-info header; run at every build so the commit follows the checkout. The file
# is rewritten only when a value changed, so an unchanged tree recompiles nothing.
# Inputs: SOURCE_DIR, TEMPLATE, OUTPUT, VELMORA_ARCH, VELMORA_OS, VELMORA_PROFILE.
set(VELMORA_COMMIT "0000000000000000000000000000000000000000")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse HEAD
    OUTPUT_VARIABLE head
    RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET)
  if(status EQUAL 0 AND head MATCHES "^[0-9a-f]+$")
    string(LENGTH "${head}" head_length)
    if(head_length EQUAL 40)
      set(VELMORA_COMMIT "${head}")
    endif()
  endif()
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
