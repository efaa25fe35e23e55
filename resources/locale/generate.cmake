# The screens' texts in other languages: one gettext catalogue per language
# (<language>/LC_MESSAGES/quimbel.po, English texts as the message ids), compiled by msgfmt into
# the resource folder's locale/<language>/LC_MESSAGES/quimbel.mo, where the localisation reads it.
find_program(QUIMBEL_MSGFMT msgfmt REQUIRED)
file(GLOB locale_catalogues CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*/LC_MESSAGES/quimbel.po)

set(locale_outputs)
foreach(catalogue IN LISTS locale_catalogues)
  file(RELATIVE_PATH relative ${CMAKE_CURRENT_LIST_DIR} ${catalogue})
  string(REGEX REPLACE "\\.po$" ".mo" relative ${relative})
  set(output ${QUIMBEL_RESOURCE_DIR}/locale/${relative})
  get_filename_component(output_folder ${output} DIRECTORY)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${output_folder}
    COMMAND ${QUIMBEL_MSGFMT} --check --output-file=${output} ${catalogue}
    DEPENDS ${catalogue}
    COMMENT "Compiling the catalogue ${relative}"
    VERBATIM)
  list(APPEND locale_outputs ${output})
endforeach()

add_custom_target(quimbel-locale-resources DEPENDS ${locale_outputs})
add_dependencies(quimbel-resources quimbel-locale-resources)
