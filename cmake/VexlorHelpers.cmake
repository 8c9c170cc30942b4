# vexlor_core_library(<subsystem> [LIBS ...])
# Builds vexlor_<subsystem> from the core files of the calling folder: every *.cpp except the window
# classes (Form*.cpp, Dialog*.cpp), which only the desktop program compiles.
function(vexlor_core_library subsystem)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/(Form|Dialog)[^/]*\\.cpp$")
    if(NOT sources)
        return()
    endif()
    add_library(vexlor_${subsystem} STATIC ${sources})
    target_include_directories(vexlor_${subsystem} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(vexlor_${subsystem} PUBLIC ${ARG_LIBS})
endfunction()

# vexlor_add_test(<name> SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
function(vexlor_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    find_package(GTest REQUIRED)
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT
                         "VEXLOR_BINARY_DIR=${PROJECT_BINARY_DIR};VEXLOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every subfolder of the calling folder that has a CMakeLists.txt.
function(vexlor_add_present_subdirectories)
    foreach(dir ${ARGN})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()
