# Extra libraries of single platform facilities.
# Data links open their databases through Qt SQL (QSQLITE, QMYSQL).
target_link_libraries(Platform PUBLIC Qt6::Sql)
