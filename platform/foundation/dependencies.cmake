# The foundation layer: property lists (libplist), the log's standard-error output (spdlog, fmt),
# JSON from outside (nlohmann-json, public: its reader hands out documents).
if(NOT TARGET PkgConfig::PLIST)
  pkg_check_modules(PLIST REQUIRED IMPORTED_TARGET libplist-2.0)
endif()
target_link_libraries(quimbel-platform PRIVATE PkgConfig::PLIST spdlog::spdlog fmt::fmt)
target_link_libraries(quimbel-platform PUBLIC nlohmann_json::nlohmann_json)
