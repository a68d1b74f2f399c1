# Extra libraries of single platform facilities.
# Data links open their databases through Qt SQL (QSQLITE, QMYSQL).
target_link_libraries(Platform PUBLIC Qt6::Sql)
# The installed font files come from fontconfig.
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(Platform PRIVATE PkgConfig::FONTCONFIG)
