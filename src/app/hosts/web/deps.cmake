# The browser build's libraries, under the names the native build finds them by: Bullet and
# SQLite compiled for wasm by scripts/web (CITYBUS_WEB_DEPS), the header-only libraries from
# copies of Debian's headers (the compiler must not see the host's /usr/include).
set(CITYBUS_WEB_DEPS "${CMAKE_BINARY_DIR}/../web-deps" CACHE PATH "Bullet and SQLite built for wasm")
foreach(lib bullet sqlite3)
  if(NOT EXISTS ${CITYBUS_WEB_DEPS}/lib/lib${lib}.a)
    message(FATAL_ERROR "${CITYBUS_WEB_DEPS}/lib/lib${lib}.a is missing: build through scripts/web")
  endif()
endforeach()

add_library(PkgConfig::BULLET STATIC IMPORTED)
set_target_properties(PkgConfig::BULLET PROPERTIES
  IMPORTED_LOCATION ${CITYBUS_WEB_DEPS}/lib/libbullet.a
  INTERFACE_INCLUDE_DIRECTORIES ${CITYBUS_WEB_DEPS}/include/bullet)
add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES
  IMPORTED_LOCATION ${CITYBUS_WEB_DEPS}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${CITYBUS_WEB_DEPS}/include)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${CITYBUS_WEB_DEPS}/include/system)
add_library(Threads::Threads INTERFACE IMPORTED)

# The game throws and catches (content errors); the scenario scripts' coroutines hand over
# to each other with tail calls, which WebAssembly has only with its tail-call feature.
add_compile_options(-fexceptions -mtail-call -Wno-deprecated-experimental-coroutine)
# Standard headers this libc++ lacks; an option rather than a directory, since some
# targets set their include path whole.
add_compile_options("SHELL:-isystem ${CMAKE_CURRENT_LIST_DIR}/shim_std")
add_link_options(-fexceptions -mtail-call)
