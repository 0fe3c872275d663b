# atsms_add_test: registers a test the same way in every folder of tests/.
#
#   atsms_add_test(NAME <name> SOURCES <file>... [LIBS <target>...] [LABELS <label>...]
#                  [TIMEOUT <seconds>, default 120] [ENVIRONMENT <VAR=value>...]
#                  [PROPERTIES <name> <value>...])
#     A GoogleTest program linked with the test doubles; each of its test cases is a CTest test
#     of its own, listed when the tests run (so a cross build lists them under its emulator).
#
#   atsms_add_test(NAME <name> COMMAND <command> <arguments>... [ENVIRONMENT <VAR=value>...]
#                  [LABELS <label>...] [TIMEOUT <seconds>] [PROPERTIES <name> <value>...])
#     A test that runs a command, such as a shell script against the built programs.
#
# Every test carries the label of its folder (platform, serial, pdu, ..., sim) besides its own.
# PROPERTIES are further test properties, such as the fixtures a test needs.
include_guard(GLOBAL)
include(GoogleTest)

function(atsms_add_test)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;COMMAND;ENVIRONMENT;PROPERTIES")
  if(NOT arg_NAME)
    message(FATAL_ERROR "atsms_add_test: NAME is missing")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "atsms_add_test(${arg_NAME}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(arg_SOURCES AND arg_COMMAND)
    message(FATAL_ERROR "atsms_add_test(${arg_NAME}): SOURCES or COMMAND, not both")
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 120)
  endif()
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(labels ${folder} ${arg_LABELS})

  if(arg_SOURCES)
    add_executable(${arg_NAME} ${arg_SOURCES})
    target_link_libraries(${arg_NAME} PRIVATE ${arg_LIBS} atsms_test_support GTest::gmock_main
                                              atsms_warnings)
    set(environment)
    if(arg_ENVIRONMENT)
      set(environment ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
    gtest_discover_tests(${arg_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS "${labels}" ${environment} ${arg_PROPERTIES})
  elseif(arg_COMMAND)
    if(arg_LIBS)
      message(FATAL_ERROR "atsms_add_test(${arg_NAME}): LIBS is for SOURCES tests")
    endif()
    add_test(NAME ${arg_NAME} COMMAND ${arg_COMMAND})
    set_tests_properties(${arg_NAME} PROPERTIES TIMEOUT ${arg_TIMEOUT} LABELS "${labels}")
    if(arg_ENVIRONMENT)
      set_tests_properties(${arg_NAME} PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
    endif()
    if(arg_PROPERTIES)
      set_tests_properties(${arg_NAME} PROPERTIES ${arg_PROPERTIES})
    endif()
  else()
    message(FATAL_ERROR "atsms_add_test(${arg_NAME}): SOURCES or COMMAND is missing")
  endif()
endfunction()
