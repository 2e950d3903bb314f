# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (the posix
# threading variant: Qt needs std::thread). Used both to build Qt itself and
# to build Kestrith against that Qt; tools/windows.sh passes the Qt folder in
# KESTRITH_WIN_QT.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw}-windres)
set(CMAKE_AR ${mingw}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${mingw}-gcc-ranlib-posix CACHE FILEPATH "")

# Programs come from the build machine; libraries, headers and packages only
# from the MinGW sysroot and the Windows Qt.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw})
if(DEFINED ENV{KESTRITH_WIN_QT})
    list(APPEND CMAKE_FIND_ROOT_PATH $ENV{KESTRITH_WIN_QT})
elseif(KESTRITH_WIN_QT)
    list(APPEND CMAKE_FIND_ROOT_PATH ${KESTRITH_WIN_QT})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
