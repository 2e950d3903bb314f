# Run with cmake -P from the build: fails when a source folder includes from a
# folder its library does not link. SOURCE_DIR is the top of the tree; STAMP
# is written when every folder keeps to its own.
#   core         itself only
#   shard        core
#   generators   core, shard (a whole metal is made like a shard's material)
#   cli          core, shard, generators
#   shell        all of the above
cmake_minimum_required(VERSION 3.25)

set(may_use_core core)
set(may_use_shard core shard)
set(may_use_generators core shard generators)
set(may_use_cli core shard generators cli)
set(may_use_shell core shard generators cli shell)

set(faults "")
foreach(folder core shard generators cli shell)
    file(GLOB sources ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
        file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[A-Za-z_]+/")
        foreach(line IN LISTS lines)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([A-Za-z_]+)/.*" "\\1" used "${line}")
            if(NOT used IN_LIST may_use_${folder})
                file(RELATIVE_PATH shown ${SOURCE_DIR} ${source})
                string(APPEND faults "  ${shown}: ${line} (${folder}/ may use only: ${may_use_${folder}})\n")
            endif()
        endforeach()
    endforeach()
endforeach()
if(faults)
    message(FATAL_ERROR "A folder includes from a library it does not link:\n${faults}")
endif()
file(TOUCH ${STAMP})
