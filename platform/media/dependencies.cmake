# Capture, encoding and muxing: FFmpeg's libraries (devices, formats, codecs, scaling,
# resampling). The imported target is global so that tests can read the movies they make.
if(NOT TARGET PkgConfig::FFMPEG)
  pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET GLOBAL
    libavdevice libavformat libavcodec libswscale libswresample libavutil)
endif()
target_link_libraries(quimbel-platform PRIVATE PkgConfig::FFMPEG)
# The app's stream volume in the desktop mixer: libpulse.
pkg_check_modules(QUIMBEL_PULSE REQUIRED IMPORTED_TARGET libpulse)
target_link_libraries(quimbel-platform PRIVATE PkgConfig::QUIMBEL_PULSE)
# Playback: the sound output through SDL2 (one mixer for every player) and the conversion of
# decoded sound to its format with swresample.
pkg_check_modules(QUIMBEL_MEDIA_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(QUIMBEL_MEDIA_SWRESAMPLE REQUIRED IMPORTED_TARGET libswresample)
target_link_libraries(quimbel-platform PRIVATE PkgConfig::QUIMBEL_MEDIA_SDL2 PkgConfig::QUIMBEL_MEDIA_SWRESAMPLE)
