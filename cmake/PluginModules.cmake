# Plug-in modules: shared libraries "<name>.so" loaded by the program at run time. They export
# only the functions of their interface header, which lies in the calling folder.

# Builds the module `target` as "<output_name>.so" in `output_dir` from the sources that follow.
function(korvane_add_module target output_name output_dir)
    add_library(${target} MODULE ${ARGN})
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE korvane_warnings korvane_sanitizers)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        SUFFIX ".so"
        OUTPUT_NAME "${output_name}"
        LIBRARY_OUTPUT_DIRECTORY "${output_dir}"
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

# Test modules built from one `source`, one per variant "Name" or "Name:DEFINE": the module
# "<Name>.so" in `output_dir` gets `name_define`="Name" and DEFINE. The targets are named
# `target_prefix`Name and appended to the list `out_list`.
function(korvane_add_module_variants out_list target_prefix output_dir name_define source)
    set(_targets ${${out_list}})
    foreach(_variant IN LISTS ARGN)
        string(REPLACE ":" ";" _parts "${_variant}")
        list(GET _parts 0 _name)
        set(_target "${target_prefix}${_name}")
        korvane_add_module(${_target} ${_name} "${output_dir}" ${source})
        target_compile_definitions(${_target} PRIVATE ${name_define}="${_name}")
        list(LENGTH _parts _count)
        if(_count GREATER 1)
            list(GET _parts 1 _define)
            target_compile_definitions(${_target} PRIVATE ${_define})
        endif()
        list(APPEND _targets ${_target})
    endforeach()
    set(${out_list} ${_targets} PARENT_SCOPE)
endfunction()

function(korvane_add_test_dependencies)
    foreach(_tests IN ITEMS korvane-unit-tests korvane-gui-tests korvane-e2e-tests)
        if(TARGET ${_tests})
            add_dependencies(${_tests} ${ARGN})
        endif()
    endforeach()
endfunction()

# Makes the test programs depend on the given modules. tests/ is added after the plug-in
# folders, so the dependency is wired once the whole project is read.
function(korvane_tests_depend_on)
    cmake_language(EVAL CODE "
        cmake_language(DEFER DIRECTORY \"${PROJECT_SOURCE_DIR}\"
                       CALL korvane_add_test_dependencies ${ARGN})")
endfunction()
