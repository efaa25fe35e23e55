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
