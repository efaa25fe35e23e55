# Drawing (cairo, public: the canvas and bitmaps hand out cairo objects), text (pango over
# fontconfig), SVG images (librsvg) and Lottie animations (rlottie).
pkg_check_modules(QUIMBEL_CAIRO REQUIRED IMPORTED_TARGET GLOBAL cairo)
pkg_check_modules(QUIMBEL_GRAPHICS_PRIVATE REQUIRED IMPORTED_TARGET GLOBAL
  pangocairo pangoft2 fontconfig librsvg-2.0 rlottie)
target_link_libraries(quimbel-platform
  PUBLIC PkgConfig::QUIMBEL_CAIRO
  PRIVATE PkgConfig::QUIMBEL_GRAPHICS_PRIVATE)
