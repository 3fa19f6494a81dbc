# The warnings every target of ours is built with, in one interface target. Third-party code built
# here (GoogleTest's sources in the cross build) never links it, so -Werror stays ours alone.
# RECTIQ_WERROR makes a new warning fail the build; the presets the test script runs set it, a
# plain configure with another compiler version does not, so a user's build never breaks on a
# warning we have not seen.
option(RECTIQ_WERROR "Treat warnings as errors" OFF)

add_library(rectiq_warnings INTERFACE)
target_compile_options(rectiq_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic>
  $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<BOOL:${RECTIQ_WERROR}>>:-Werror>)

# rectiq_apply_warnings(): links rectiq_warnings into every library and executable defined in this
# source tree, so that a target added later cannot miss it. Call once, after every
# add_subdirectory.
function(rectiq_apply_warnings)
  set(pending ${PROJECT_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
      cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${sub}" NORMALIZE ours)
      if(ours)
        list(APPEND pending ${sub})
      endif()
    endforeach()
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
        target_link_libraries(${target} PRIVATE rectiq_warnings)
      endif()
    endforeach()
  endwhile()
endfunction()
