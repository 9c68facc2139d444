# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix
# thread model, for std::thread). The dependencies' prefix, built by
# scripts/windows, is given as RATEDESK_WINDOWS_PREFIX (and the Qt folder as
# RATEDESK_WINDOWS_QT, both optional: the lookups then search the mingw
# sysroot only).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(RATEDESK_CROSS x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${RATEDESK_CROSS}-gcc-posix)
set(CMAKE_CXX_COMPILER ${RATEDESK_CROSS}-g++-posix)
set(CMAKE_RC_COMPILER ${RATEDESK_CROSS}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

# Passed on to try_compile projects.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RATEDESK_WINDOWS_PREFIX RATEDESK_WINDOWS_QT)

set(CMAKE_FIND_ROOT_PATH /usr/${RATEDESK_CROSS})
if(RATEDESK_WINDOWS_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${RATEDESK_WINDOWS_PREFIX})
endif()
if(RATEDESK_WINDOWS_QT)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${RATEDESK_WINDOWS_QT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's .pc files only, never the host's.
if(RATEDESK_WINDOWS_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${RATEDESK_WINDOWS_PREFIX}/lib/pkgconfig:${RATEDESK_WINDOWS_PREFIX}/share/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Wine runs the cross-built tests.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
