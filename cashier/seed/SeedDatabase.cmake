# Builds the seed login database from its schema script and installs it, with an empty
# "assets" folder, beside the executable.
find_program(SQLITE3_PROGRAM sqlite3 REQUIRED)
set(SEED_SQL ${CMAKE_CURRENT_LIST_DIR}/kolva_login_user.sql)
set(SEED_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/kolva_login_user)
set(SEED_DB ${SEED_DIR}/kolva_login_user.db)
add_custom_command(
  OUTPUT ${SEED_DB}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SEED_DIR} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/assets
  COMMAND ${CMAKE_COMMAND} -E remove -f ${SEED_DB}
  COMMAND ${SQLITE3_PROGRAM} -bail ${SEED_DB} ".read ${SEED_SQL}"
  DEPENDS ${SEED_SQL}
  COMMENT "Building the seed login database"
  VERBATIM)
add_custom_target(seed_login_db ALL DEPENDS ${SEED_DB})
add_dependencies(cashier seed_login_db)
# Tests read the schema script to make fresh databases of their own.
set(LOGIN_DB_SCHEMA ${SEED_SQL} CACHE INTERNAL "")
