# The outside services' clients: HTTP through libcurl, documents through nlohmann-json.
target_link_libraries(quimbel-platform PRIVATE CURL::libcurl nlohmann_json::nlohmann_json fmt::fmt)
