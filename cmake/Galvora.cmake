# galvora_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [TIMEOUT <seconds>])
# One QtTest executable per area, registered with CTest and run headless. TIMEOUT (300 s unless
# given) bounds the whole program; a program that drives the web engine or a server through
# many steps is given more, so that it holds beside seven other test programs on a busy machine.
# QtTest's own bound of one test function is left to it (QTEST_FUNCTION_TIMEOUT).
function(galvora_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    math(EXPR _function_ms "${T_TIMEOUT} * 1000")
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test galvora_testfixtures ${T_LIBS})
    target_compile_definitions(${T_NAME} PRIVATE
        GALVORA_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    add_dependencies(${T_NAME} programdata)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        # A test never reaches the user's own config or data folders, even before its
        # TestEnvironment exists.
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/${T_NAME}/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/${T_NAME}/data;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-home/${T_NAME}/cache;QTEST_FUNCTION_TIMEOUT=${_function_ms}"
        TIMEOUT ${T_TIMEOUT})
endfunction()

# galvora_sql_database(TARGET_FILE <db> FOLDER <folder with *.sql>)
# Builds an SQLite file from the SQL text files of a folder, in name order.
function(galvora_sql_database OUT FOLDER)
    file(GLOB _sql CONFIGURE_DEPENDS ${FOLDER}/*.sql)
    list(SORT _sql)
    add_custom_command(OUTPUT ${OUT}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${GALVORA_PROGRAM_FOLDER}
        COMMAND sqlbuild ${OUT} ${_sql}
        DEPENDS sqlbuild ${_sql}
        COMMENT "Building ${OUT}"
        VERBATIM)
endfunction()
