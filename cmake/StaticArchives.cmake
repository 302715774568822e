# A program that sets the target property PELNOR_STATIC_ARCHIVES (pelnor-render) links some
# third-party libraries from their static archives instead of their shared objects: a short-lived
# process then maps and relocates fewer libraries at start-up (cairo's shared object alone brings
# in the X11 libraries, which a program drawing into memory never calls). Every other target links
# the shared objects as before.
#
# pelnor_link_static_archives(<target> <PUBLIC|PRIVATE|INTERFACE> SHARED <items>... STATIC <items>...)
# SHARED: what the target links normally. STATIC: what a program asking for archives links in
# their place, in link order; an item named lib<name>.a is an archive found on the system, any
# other item is linked as it stands (the shared libraries the archives themselves need). Without
# all of the archives, the shared items serve everybody.
function(pelnor_link_static_archives target scope)
  cmake_parse_arguments(ARG "" "" "SHARED;STATIC" ${ARGN})
  set(static_items)
  set(found TRUE)
  foreach(item IN LISTS ARG_STATIC)
    if(item MATCHES "^lib.*\\.a$")
      string(MAKE_C_IDENTIFIER "PELNOR_ARCHIVE_${item}" var)
      find_library(${var} NAMES ${item})
      if(NOT ${var})
        set(found FALSE)
        message(STATUS "No ${item}: ${target}'s libraries stay shared for every program")
      endif()
      list(APPEND static_items ${${var}})
    else()
      list(APPEND static_items ${item})
    endif()
  endforeach()
  if(NOT found)
    target_link_libraries(${target} ${scope} ${ARG_SHARED})
    return()
  endif()
  set(wants "$<BOOL:$<TARGET_PROPERTY:PELNOR_STATIC_ARCHIVES>>")
  list(JOIN static_items ";" static_list)
  list(JOIN ARG_SHARED ";" shared_list)
  target_link_libraries(${target} ${scope} "$<${wants}:${static_list}>" "$<$<NOT:${wants}>:${shared_list}>")
endfunction()
