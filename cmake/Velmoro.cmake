# Shared helpers for the layers' CMakeLists.

set(VELMORO_RESOURCES_DIR ${CMAKE_SOURCE_DIR}/resources)

# velmoro_layer_library(NAME DIR [EXCLUDE regex...] LIBS ...)
# A static library made of every .cpp below DIR, so adding a source needs no CMake edit.
function(velmoro_layer_library name dir)
    cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(pattern IN LISTS ARG_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX "${pattern}")
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
endfunction()

# velmoro_test(NAME LABEL label SOURCES ... LIBS ...)
# One GoogleTest executable, each test registered with CTest under the layer's label.
function(velmoro_test name)
    cmake_parse_arguments(ARG "" "LABEL" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} velmoro_test_support GTest::gtest GTest::gmock)
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${ARG_LABEL} TIMEOUT 120)
endfunction()
