# cmake -DDIR=... -DMODE=clear|check -P userconfig.cmake
# clear: empties DIR, the folder under which every test's XDG_CONFIG_HOME
# lies, before the tests run. check: fails, naming each file, when a test has
# written anything there: it would have gone into the user's own settings.
if(MODE STREQUAL "clear")
    file(REMOVE_RECURSE "${DIR}")
    file(MAKE_DIRECTORY "${DIR}")
elseif(MODE STREQUAL "check")
    file(GLOB_RECURSE written LIST_DIRECTORIES true RELATIVE "${DIR}" "${DIR}/*")
    if(written)
        list(JOIN written "\n  " shown)
        message(FATAL_ERROR "Tests wrote into the user's settings folder (XDG_CONFIG_HOME, "
            "one folder per test under ${DIR}):\n  ${shown}")
    endif()
    message(STATUS "ok: no test wrote the user's settings")
else()
    message(FATAL_ERROR "MODE must be clear or check")
endif()
