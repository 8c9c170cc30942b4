# vexlor_core_library(<subsystem> [LIBS ...])
# Builds vexlor_<subsystem> from every *.cpp of the calling folder.
function(vexlor_core_library subsystem)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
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
    # Where the test support finds the built programs when the test runs outside CTest.
    target_compile_definitions(${name} PRIVATE VEXLOR_BUILD_DIR="${PROJECT_BINARY_DIR}")
    vexlor_quiet_false_restrict(${name})
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT
                         "VEXLOR_BINARY_DIR=${PROJECT_BINARY_DIR};VEXLOR_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()


# g++ 12 at -O2 and above reports a false -Wrestrict on `"literal" + std::string&&` (GCC bug 105329),
# which tests write all the time; the program's own sources avoid the pattern instead.
function(vexlor_quiet_false_restrict target)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()
