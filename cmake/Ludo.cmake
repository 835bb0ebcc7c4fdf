# Headers precompiled once for the whole target, when LUDO_PCH is on: only for the heavy
# library headers most of a target's sources include.
function(ludo_precompile target)
  if(LUDO_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# One library target per source folder. Sources are picked up from the folder itself, so adding
# a file needs no edit here; a folder without sources yet is an interface target. Dependencies
# are public (its headers use them) unless listed after PRIVATE (only its sources do).
function(ludo_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# One test executable per folder under tests/, registered with CTest test by test. A variable
# <name>_ENV holds one environment change for that executable's tests ("VAR=set:value").
function(ludo_tests name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  ludo_precompile(${name} <gtest/gtest.h> <gmock/gmock.h>)
  # Labelled with the executable's name, so a run can pick whole folders (ctest -L test_net).
  set(props ENVIRONMENT "LUDO_BUILD_DIR=${PROJECT_BINARY_DIR}" LABELS ${name})
  if(DEFINED ${name}_ENV)
    list(APPEND props ENVIRONMENT_MODIFICATION "${${name}_ENV}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
                       PROPERTIES ${props})
endfunction()

# One executable per folder under app/ or bench/.
function(ludo_executable name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()
