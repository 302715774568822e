include(GoogleTest)

# pelnor_library(<name> DIR <dir> [EXCLUDE <file>...] LIBS <libs>...)
# A static library from every .cpp under <dir>, skipping tests/.
function(pelnor_library name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM srcs ${ex})
  endforeach()
  if(NOT srcs)
    # Header-only until its first source file arrives.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# pelnor_tests(<name> DIR <dir> LABELS <labels>... LIBS <libs>...)
# One test binary from every .cpp in <dir>; each test case is a CTest test with the labels.
function(pelnor_tests name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE pelnor_testing ${ARG_LIBS})
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "PELNOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
  # Labels are a list, which the discovery properties cannot carry: CTest sets them after
  # reading the discovered tests.
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels_file}
    "foreach(t IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${ARG_LABELS}\")\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
endfunction()
