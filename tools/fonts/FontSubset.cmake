# The UI's fonts cut down to the characters the game draws (tools/fonts/glyph_subset.py), into
# ${PATROL_FONT_SUBSET_DIR}: what the browser build ships instead of the whole fonts. Made
# whenever Debian's fonttools (pyftsubset) is installed; the desktop keeps the system's fonts.
find_program(PATROL_PYFTSUBSET pyftsubset)
find_program(PATROL_PYTHON3 python3)
set(PATROL_FONT_SUBSET_DIR ${CMAKE_BINARY_DIR}/fonts)
if(PATROL_PYFTSUBSET AND PATROL_PYTHON3)
  file(GLOB_RECURSE patrol_font_texts CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/content/*.json ${CMAKE_SOURCE_DIR}/content/locale/*.po ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h ${CMAKE_SOURCE_DIR}/src/*.inc)
  add_custom_command(
    OUTPUT ${PATROL_FONT_SUBSET_DIR}/DejaVuSans.ttf ${PATROL_FONT_SUBSET_DIR}/DejaVuSans-Bold.ttf
    COMMAND ${PATROL_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/fonts/glyph_subset.py --source ${CMAKE_SOURCE_DIR} --out ${PATROL_FONT_SUBSET_DIR}
    DEPENDS ${CMAKE_SOURCE_DIR}/tools/fonts/glyph_subset.py ${patrol_font_texts}
    COMMENT "Cutting the UI's fonts down to the characters the game draws")
  add_custom_target(patrol_font_subset ALL DEPENDS ${PATROL_FONT_SUBSET_DIR}/DejaVuSans.ttf ${PATROL_FONT_SUBSET_DIR}/DejaVuSans-Bold.ttf)
  set(PATROL_FONT_SUBSET ON)
else()
  set(PATROL_FONT_SUBSET OFF)
  message(STATUS "pyftsubset not found (Debian's fonttools): the cut-down fonts are not made")
endif()
