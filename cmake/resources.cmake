# Built-in resources: every file of resources/, the two DejaVu fonts of
# the system's font package and the images that tools/make-images draws into
# the build folder at build time are compiled into vol_resources as a read-only
# byte block named in upper case. The bytes are pulled in by the assembler
# (.incbin), so large files cost no generation time; a change to any file
# rebuilds the one generated source.
set(VOL_FONT_DIR /usr/share/fonts/truetype/dejavu)
file(GLOB vol_res_files LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*)
# The program's images are drawn by our own generator (libpng + FreeType
# only, so it needs none of the libraries it feeds).
set(VOL_IMAGE_DIR ${CMAKE_BINARY_DIR}/images)
set(vol_image_names interface.png background.png map.png
    elements_English.png elements_French.png elements_German.png
    elements_Russian.png elements_Italian.png elements_Spanish.png)
file(GLOB vol_image_tool_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/make-images/*.cpp)
add_executable(make-images ${vol_image_tool_sources})
target_link_libraries(make-images PRIVATE PNG::PNG Freetype::Freetype)
# The cell and word tables it shares with the widgets (resources/layout/).
target_include_directories(make-images PRIVATE ${CMAKE_SOURCE_DIR})
set(vol_image_files)
foreach(n ${vol_image_names})
  list(APPEND vol_image_files ${VOL_IMAGE_DIR}/${n})
endforeach()
add_custom_command(OUTPUT ${vol_image_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VOL_IMAGE_DIR}
  COMMAND make-images ${VOL_FONT_DIR}/DejaVuSans-Bold.ttf ${VOL_IMAGE_DIR}
  DEPENDS make-images
  COMMENT "Drawing the built-in images")
add_custom_target(vol_images DEPENDS ${vol_image_files})

set(vol_res_entries)
foreach(n ${vol_image_names})
  list(APPEND vol_res_entries "${n}|${VOL_IMAGE_DIR}/${n}")
endforeach()
foreach(f ${vol_res_files})
  get_filename_component(n ${f} NAME)
  list(APPEND vol_res_entries "${n}|${f}")
endforeach()
foreach(pair "DejaVuSans.ttf|DejaVuSans.ttf" "DejaVuSansBold.ttf|DejaVuSans-Bold.ttf")
  string(REPLACE "|" ";" parts ${pair})
  list(GET parts 0 n)
  list(GET parts 1 src)
  if(NOT EXISTS ${VOL_FONT_DIR}/${src})
    message(FATAL_ERROR "Missing ${VOL_FONT_DIR}/${src}: install fonts-dejavu-core (scripts/setup)")
  endif()
  list(APPEND vol_res_entries "${n}|${VOL_FONT_DIR}/${src}")
endforeach()

set(asm "")
set(table "")
set(decls "")
set(deps "")
set(i 0)
foreach(entry ${vol_res_entries})
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 n)
  list(GET parts 1 path)
  string(TOUPPER "${n}" upper)
  string(APPEND asm
    "    \".balign 16\\n\"\n"
    "    \"vol_res_data_${i}:\\n\"\n"
    "    \".incbin \\\"${path}\\\"\\n\"\n"
    "    \"vol_res_end_${i}:\\n\"\n"
    "    \".byte 0\\n\"\n"
    "    \".balign 4\\n\"\n"
    "    \"vol_res_size_${i}:\\n\"\n"
    "    \".int vol_res_end_${i} - vol_res_data_${i}\\n\"\n")
  string(APPEND decls "extern const unsigned char vol_res_data_${i}[] asm(\"vol_res_data_${i}\");\n")
  string(APPEND decls "extern const int vol_res_size_${i} asm(\"vol_res_size_${i}\");\n")
  string(APPEND table "    {\"${upper}\", vol_res_data_${i}, &vol_res_size_${i}},\n")
  list(APPEND deps ${path})
  math(EXPR i "${i} + 1")
endforeach()

set(gen ${CMAKE_BINARY_DIR}/generated/resource_blocks.cpp)
set(content "// Generated at configure time from resources/, the fonts and the drawn images; do not edit.\n#include \"files/resources_table.h\"\n\nasm(\".section .rodata\\n\"\n${asm}    \".previous\\n\");\n\n${decls}\nconst RES_block RES_blocks[] = {\n${table}    {nullptr, nullptr, nullptr},\n};\nconst int RES_block_count = ${i};\n")
file(CONFIGURE OUTPUT ${gen} CONTENT "${content}" @ONLY)
set_source_files_properties(${gen} PROPERTIES OBJECT_DEPENDS "${deps}")

add_library(vol_resources STATIC ${gen})
target_link_libraries(vol_resources PUBLIC vol_deps)
add_dependencies(vol_resources vol_images)
