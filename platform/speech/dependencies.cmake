# The speech layer: PocketSphinx with its installed US English model, and swresample to turn
# captured sound into what the decoder hears. PocketSphinx's package file names an include
# folder that Debian does not ship, so its headers and libraries are found directly.
find_path(QUIMBEL_POCKETSPHINX_INCLUDE_DIR pocketsphinx.h PATH_SUFFIXES pocketsphinx REQUIRED)
find_path(QUIMBEL_SPHINXBASE_INCLUDE_DIR sphinxbase/err.h PATH_SUFFIXES ${CMAKE_LIBRARY_ARCHITECTURE} REQUIRED)
find_library(QUIMBEL_POCKETSPHINX_LIBRARY pocketsphinx REQUIRED)
find_library(QUIMBEL_SPHINXBASE_LIBRARY sphinxbase REQUIRED)
pkg_get_variable(QUIMBEL_POCKETSPHINX_MODELDIR pocketsphinx modeldir)
if(NOT QUIMBEL_POCKETSPHINX_MODELDIR)
  message(FATAL_ERROR "pkg-config does not say where PocketSphinx's models are (pocketsphinx-en-us)")
endif()
pkg_check_modules(QUIMBEL_SWRESAMPLE REQUIRED IMPORTED_TARGET libswresample libavutil)

target_include_directories(quimbel-platform PRIVATE
  ${QUIMBEL_POCKETSPHINX_INCLUDE_DIR} ${QUIMBEL_SPHINXBASE_INCLUDE_DIR} ${QUIMBEL_SPHINXBASE_INCLUDE_DIR}/sphinxbase)
target_link_libraries(quimbel-platform PRIVATE
  ${QUIMBEL_POCKETSPHINX_LIBRARY} ${QUIMBEL_SPHINXBASE_LIBRARY} PkgConfig::QUIMBEL_SWRESAMPLE)
target_compile_definitions(quimbel-platform PRIVATE QUIMBEL_POCKETSPHINX_MODELDIR="${QUIMBEL_POCKETSPHINX_MODELDIR}")
