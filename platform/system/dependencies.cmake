# The system layer: time zones and calendar dates (ICU), desktop notifications over D-Bus (GIO).
pkg_check_modules(QUIMBEL_GIO REQUIRED IMPORTED_TARGET gio-2.0)
target_link_libraries(quimbel-platform PRIVATE ICU::uc ICU::i18n PkgConfig::QUIMBEL_GIO)
