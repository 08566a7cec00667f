# Debian's build rules for every target: the hardening flags dpkg-buildflags gives a package
# (fortified functions, strong stack protector, read-only relocations bound at start-up), and
# a strip for `cmake --install --strip` and CPack that keeps the debug information in separate
# files (build/debug/.build-id/xx/yyyy.debug, as a -dbgsym package holds them) and removes the
# sections Debian leaves out of a package (.comment, .note).
option(KOLVANI_HARDENING "Build with Debian's hardening flags" ON)
if(KOLVANI_HARDENING)
  # _FORTIFY_SOURCE needs an optimised build.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()

find_program(KOLVANI_OBJCOPY NAMES objcopy)
if(CMAKE_STRIP AND KOLVANI_OBJCOPY)
  set(KOLVANI_REAL_STRIP ${CMAKE_STRIP})
  set(KOLVANI_DEBUG_DIR ${CMAKE_BINARY_DIR}/debug)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-strip.in ${CMAKE_BINARY_DIR}/packaging/debian-strip
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE @ONLY)
  # The install rules of the folders below take their strip command from here.
  set(CMAKE_STRIP ${CMAKE_BINARY_DIR}/packaging/debian-strip)
endif()
