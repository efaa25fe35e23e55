# The movie composer's pictures and template movie, made from the designs in this folder:
# the hero pictures and the watermark as PNG, and "movie_background.mov", a 31-second square
# movie that pans slowly across the backdrop (longer than any recording it stands in for).
find_program(QUIMBEL_FFMPEG ffmpeg REQUIRED)
set(movie_designs ${CMAKE_CURRENT_LIST_DIR})
set(movie_outputs)

foreach(picture movie_hero_cat movie_hero_human movie_watermark)
  add_custom_command(OUTPUT ${QUIMBEL_RESOURCE_DIR}/${picture}.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIMBEL_RESOURCE_DIR}
    COMMAND ${QUIMBEL_FFMPEG} -hide_banner -loglevel error -y -i ${movie_designs}/${picture}.svg
            -frames:v 1 -pix_fmt rgba ${QUIMBEL_RESOURCE_DIR}/${picture}.png
    DEPENDS ${movie_designs}/${picture}.svg
    COMMENT "Drawing ${picture}.png"
    VERBATIM)
  list(APPEND movie_outputs ${QUIMBEL_RESOURCE_DIR}/${picture}.png)
endforeach()

set(movie_backdrop ${CMAKE_CURRENT_BINARY_DIR}/movie_background.png)
add_custom_command(OUTPUT ${movie_backdrop}
  COMMAND ${QUIMBEL_FFMPEG} -hide_banner -loglevel error -y -i ${movie_designs}/movie_background.svg
          -frames:v 1 ${movie_backdrop}
  DEPENDS ${movie_designs}/movie_background.svg
  VERBATIM)
add_custom_command(OUTPUT ${QUIMBEL_RESOURCE_DIR}/movie_background.mov
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUIMBEL_RESOURCE_DIR}
  COMMAND ${QUIMBEL_FFMPEG} -hide_banner -loglevel error -y -loop 1 -framerate 30 -i ${movie_backdrop}
          -vf "crop=1080:1080:x='108+108*sin(2*PI*t/31)':y='108-108*cos(2*PI*t/31)',format=yuv420p"
          -t 31 -c:v libx264 -preset medium -crf 21 -g 60 -movflags +faststart -f mov
          ${QUIMBEL_RESOURCE_DIR}/movie_background.mov
  DEPENDS ${movie_backdrop}
  COMMENT "Making the template movie movie_background.mov"
  VERBATIM)
list(APPEND movie_outputs ${QUIMBEL_RESOURCE_DIR}/movie_background.mov)

add_custom_target(quimbel-movie-resources DEPENDS ${movie_outputs})
add_dependencies(quimbel-resources quimbel-movie-resources)
