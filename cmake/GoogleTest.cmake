# Natively we use the installed GoogleTest; for the Windows cross build we compile Debian's
# GoogleTest sources (package googletest) with the cross compiler, so both builds run the same
# GoogleTest version.
if(CMAKE_CROSSCOMPILING)
  set(RECTIQ_GTEST_SOURCE_DIR /usr/src/googletest
      CACHE PATH "GoogleTest sources to build with the cross compiler")
  if(NOT EXISTS ${RECTIQ_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${RECTIQ_GTEST_SOURCE_DIR}: "
                        "install the package googletest (scripts/install-deps.sh)")
  endif()
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${RECTIQ_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own build defines the GTest:: names from 1.11 on; older sources do not.
  foreach(lib gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Every test executable, so that a build can ask for the tests alone (target rectiq_tests).
add_custom_target(rectiq_tests)

# rectiq_add_test(NAME SOURCES... LIBS ...)
function(rectiq_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  # Every test binary runs in Japanese unless a test says otherwise (support/japanese_language).
  add_executable(${name} ${T_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/japanese_language.cpp)
  target_link_libraries(${name} PRIVATE ${T_LIBS} rectiq_platform GTest::gtest_main GTest::gmock)
  add_dependencies(rectiq_tests ${name})
  if(CMAKE_CROSSCOMPILING)
    # Listing the tests needs Wine (the toolchain's emulator) and its prefix: do it when ctest
    # runs, not at build time, so that a cross build works without Wine.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
