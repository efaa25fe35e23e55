# The window, its input and the screen's texture (SDL2); drawing comes from the graphics layer.
pkg_check_modules(QUIMBEL_UI_SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)
target_link_libraries(quimbel-platform PRIVATE PkgConfig::QUIMBEL_UI_SDL2)
