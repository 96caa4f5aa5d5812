# The Windows program, cross-built: Debian's Boost headers, and OpenSSL and nghttp2 built for
# MinGW by scripts/windows/build-deps.sh into RAVO_WINDOWS_DEPS. Everything is linked statically,
# so the exe imports only system DLLs.
set(RAVO_WINDOWS_DEPS "" CACHE PATH "OpenSSL and nghttp2 built for Windows (include/, lib/)")
if(NOT RAVO_WINDOWS_DEPS)
  message(FATAL_ERROR "set RAVO_WINDOWS_DEPS (scripts/build-windows.sh does)")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${RAVO_WINDOWS_DEPS})

if(CMAKE_CROSSCOMPILING)
  # The host's Boost headers; -I/usr/include would put glibc's headers before MinGW's, so they
  # are offered alone.
  set(boost_only ${CMAKE_BINARY_DIR}/boost-headers)
  file(MAKE_DIRECTORY ${boost_only})
  file(CREATE_LINK /usr/include/boost ${boost_only}/boost SYMBOLIC)
  add_library(Boost::headers INTERFACE IMPORTED)
  set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${boost_only})
else()
  find_package(Boost 1.81 REQUIRED CONFIG)
endif()

set(OPENSSL_ROOT_DIR ${RAVO_WINDOWS_DEPS})
set(OPENSSL_USE_STATIC_LIBS TRUE)
set(ENV{PKG_CONFIG_LIBDIR} ${RAVO_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# BOOST_SYSTEM_USE_UTF8: Boost's system error texts (in Asio's exceptions too) in UTF-8, not in
# the ANSI code page.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX
  WIN32_LEAN_AND_MEAN NGHTTP2_STATICLIB BOOST_SYSTEM_USE_UTF8)
add_link_options(-static)

# mswsock.dll is no known DLL, so the loader would look for it beside the exe first. Asio's two
# functions from it are bound on their first call instead (a delay-load import), after main has
# limited every DLL search to the system folder.
set(mswsock_def ${CMAKE_BINARY_DIR}/mswsock.def)
set(mswsock_delay ${CMAKE_BINARY_DIR}/libmswsock_delay.a)
file(WRITE ${mswsock_def} "LIBRARY mswsock.dll\nEXPORTS\nAcceptEx\nGetAcceptExSockaddrs\n")
find_program(RAVO_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
execute_process(COMMAND ${RAVO_DLLTOOL} -d ${mswsock_def} -y ${mswsock_delay}
                COMMAND_ERROR_IS_FATAL ANY)
add_library(ravo_mswsock_delay STATIC IMPORTED)
set_target_properties(ravo_mswsock_delay PROPERTIES IMPORTED_LOCATION ${mswsock_delay})
