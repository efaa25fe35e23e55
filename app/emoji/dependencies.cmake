# The emoji catalogue: strict JSON decoding, Unicode text comparison, SHA-256 for the search.
target_link_libraries(quimbel-app PUBLIC ICU::uc ICU::i18n OpenSSL::Crypto nlohmann_json::nlohmann_json)
