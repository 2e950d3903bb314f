# Included by CMakeLists.txt when building for Windows: the console twin, the
# .exe's resources, and a folder that runs as it is (the program, the Qt DLLs
# and plugins it loads, the MinGW runtime, all stripped), packed as a zip and
# as an NSIS installer.

# kestrith.exe is a window program: started from Explorer it opens no console.
# kestrith.com is the same program built for the console: cmd.exe and
# PowerShell run it for a typed "kestrith" (.COM comes before .EXE in PATHEXT),
# wait for it, give it their standard input and output, and see its exit status.
set_target_properties(kestrith PROPERTIES WIN32_EXECUTABLE ON)
qt_add_executable(kestrith_console shell/main.cpp)
target_link_libraries(kestrith_console PRIVATE kestrith_shell)
set_target_properties(kestrith_console PROPERTIES OUTPUT_NAME kestrith SUFFIX .com)

# What Explorer's Properties and the task bar show: the icon, the version and
# the description.
set(KESTRITH_ICO ${CMAKE_CURRENT_BINARY_DIR}/kestrith.ico)
add_custom_command(OUTPUT ${KESTRITH_ICO}
    COMMAND kestrith_icontool ico ${KESTRITH_ICO} ${KESTRITH_ICON_SIZES}
    DEPENDS kestrith_icontool
    COMMENT "Drawing the Windows icon"
    VERBATIM)
set(KESTRITH_DESCRIPTION "Kestrith, the item script writer for Sphere shards")
foreach(program kestrith kestrith_console)
    get_target_property(suffix ${program} SUFFIX)
    if(NOT suffix)
        set(suffix .exe)
    endif()
    set(KESTRITH_FILE_NAME kestrith${suffix})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${program}.rc)
    configure_file(dist/kestrith.rc.in ${rc} @ONLY)
    set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${KESTRITH_ICO})
    target_sources(${program} PRIVATE ${rc})
endforeach()

# The runtime the programs load, stripped, beside them in the build folder, so
# that the build folder itself runs (the tests' programs find them on WINEPATH).
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
        OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}")
        find_file(found_${dll} ${dll} PATHS /usr/${CMAKE_CXX_COMPILER_TARGET} /usr/x86_64-w64-mingw32
            PATH_SUFFIXES lib bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
        set(found ${found_${dll}})
    endif()
    if(NOT EXISTS "${found}")
        message(FATAL_ERROR "The MinGW runtime ${dll} was not found (is g++-mingw-w64-x86-64-posix installed?).")
    endif()
    list(APPEND runtime_sources ${found})
    list(APPEND runtime_names ${dll})
endforeach()
foreach(qt Core Gui Widgets)
    list(APPEND runtime_sources $<TARGET_FILE:Qt6::${qt}>)
    list(APPEND runtime_names Qt6${qt}.dll)
endforeach()
list(APPEND runtime_sources $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin>)
list(APPEND runtime_names platforms/qwindows.dll styles/qwindowsvistastyle.dll)
set(runtime_outputs)
foreach(source name IN ZIP_LISTS runtime_sources runtime_names)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name})
    get_filename_component(folder ${output} DIRECTORY)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
        COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${output} ${source}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND runtime_outputs ${output})
endforeach()
add_custom_target(kestrith_runtime ALL DEPENDS ${runtime_outputs})

# Qt's licences and where its exact source is, from tools/winqt.sh's build.
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
if(NOT qt_core_dll)
    get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION)
endif()
get_filename_component(qt_prefix ${qt_core_dll} DIRECTORY)
get_filename_component(qt_prefix ${qt_prefix} DIRECTORY)
if(NOT EXISTS ${qt_prefix}/source.txt OR NOT EXISTS ${qt_prefix}/licenses)
    message(FATAL_ERROR "${qt_prefix} has no source.txt or licenses/: build Qt with tools/winqt.sh.")
endif()
# The Qt the preset names (KESTRITH_WIN_QT) is the one found.
if(KESTRITH_WIN_QT)
    file(REAL_PATH "${KESTRITH_WIN_QT}" named)
    file(REAL_PATH "${qt_prefix}" found)
    if(NOT named STREQUAL found)
        message(FATAL_ERROR "KESTRITH_WIN_QT names ${KESTRITH_WIN_QT}, but the Qt found is in ${qt_prefix}: "
            "delete build-windows/CMakeCache.txt and run tools/windows.sh again.")
    endif()
endif()

# The folder: everything at its top, as Windows programs are laid out.
install(TARGETS kestrith kestrith_console RUNTIME DESTINATION .)
foreach(name IN LISTS runtime_names)
    get_filename_component(folder ${name} DIRECTORY)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name} DESTINATION ./${folder})
endforeach()
install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
install(DIRECTORY ${qt_prefix}/licenses/ DESTINATION licenses/Qt)
install(FILES ${qt_prefix}/source.txt DESTINATION licenses/Qt RENAME SOURCE.txt)
foreach(doc gcc-mingw-w64-base mingw-w64-common)
    if(EXISTS /usr/share/doc/${doc}/copyright)
        install(FILES /usr/share/doc/${doc}/copyright DESTINATION licenses/MinGW RENAME ${doc}.txt)
    endif()
endforeach()

# cpack: kestrith-1.0-win64.zip and kestrith-1.0-win64-setup.exe. The
# installer is built from this project's own template (cmake/NSIS.template.in):
# 64-bit, for the current user without administrator rights or for all users
# when run as one.
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_FILE_NAME kestrith-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Kestrith)
set(CPACK_NSIS_PACKAGE_NAME Kestrith)
set(CPACK_NSIS_DISPLAY_NAME Kestrith)
set(CPACK_NSIS_URL_INFO_ABOUT https://github.com/kestrith/kestrith)
set(CPACK_NSIS_ICON ${KESTRITH_ICO})
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpackwindows.cmake)
