# The shared views: the title rule folds diacritics with ICU.
target_link_libraries(quimbel-app PUBLIC ICU::uc)
