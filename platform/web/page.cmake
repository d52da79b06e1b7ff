# The browser page: the program as WebAssembly, its one wait for a key made
# asynchronous (Asyncify), inside one self-contained HTML file,
# build/web/tnvedit.html, with the page's script, its style and the 8 x 16
# fonts (Terminus, SIL Open Font License 1.1, from Debian's
# xfonts-terminus-dos and xfonts-terminus) inlined.
target_link_options(tnvedit PRIVATE
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=32768
  -sMODULARIZE=1
  -sEXPORT_NAME=TnveditProgram
  -sSINGLE_FILE=1
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web,node
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_main,_tnv_glyph
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString)

# Terminus' own font of each code page that Debian's xfonts-terminus-dos
# ships one for; the others' glyphs come from its Unicode font
# (xfonts-terminus), by the characters the program gives for their bytes.
set(TNV_TERMINUS_DIR /usr/share/fonts/X11/misc)
set(TNV_PAGE_FONTS)
foreach(code_page IN ITEMS 437 850 852 855 860 863 865 866 869)
  list(APPEND TNV_PAGE_FONTS --font ${code_page}=${TNV_TERMINUS_DIR}/ter-u16n_ibm${code_page}.pcf.gz)
endforeach()
set(TNV_PAGE_DIR ${CMAKE_SOURCE_DIR}/platform/web/page)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/tnvedit.html
  COMMAND python3 ${TNV_PAGE_DIR}/build_page.py
          --program $<TARGET_FILE:tnvedit> ${TNV_PAGE_FONTS}
          --unicode-font ${TNV_TERMINUS_DIR}/ter-u16n_unicode.pcf.gz
          --font-licence /usr/share/doc/xfonts-terminus-dos/copyright
          --page ${TNV_PAGE_DIR} --version ${PROJECT_VERSION}
          --out ${CMAKE_BINARY_DIR}/tnvedit.html
  DEPENDS tnvedit ${TNV_PAGE_DIR}/build_page.py ${TNV_PAGE_DIR}/page.html
          ${TNV_PAGE_DIR}/screen.js ${TNV_PAGE_DIR}/page.js ${TNV_PAGE_DIR}/page.css
  COMMENT "Making the page build/web/tnvedit.html")
add_custom_target(page ALL DEPENDS ${CMAKE_BINARY_DIR}/tnvedit.html)
