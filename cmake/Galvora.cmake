# galvora_add_test(NAME <name> SOURCES <files...> LIBS <targets...>)
# One QtTest executable per area, registered with CTest and run headless.
function(galvora_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test galvora_testfixtures ${T_LIBS})
    target_compile_definitions(${T_NAME} PRIVATE
        GALVORA_TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    add_dependencies(${T_NAME} programdata)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES
        # A test never reaches the user's own config or data folders, even before its
        # TestEnvironment exists.
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/${T_NAME}/config;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-home/${T_NAME}/data;XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-home/${T_NAME}/cache"
        TIMEOUT 300)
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
