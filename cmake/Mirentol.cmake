# Shared build helpers of the project.

# mirentol_add_subdirectories([EXCEPT name ...]): adds every immediate sub-folder of the current
# folder that has a CMakeLists.txt, in name order.
macro(mirentol_add_subdirectories)
  cmake_parse_arguments(S "" "" "EXCEPT" ${ARGN})
  file(GLOB _children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(_child IN LISTS _children)
    if(NOT _child IN_LIST S_EXCEPT AND IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${_child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()

# mirentol_version_parts(<out> <version>): the four parts of a version text ("3.2" -> 3;2;0;0).
function(mirentol_version_parts out version)
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts n)
  while(n LESS 4)
    list(APPEND parts 0)
    list(LENGTH parts n)
  endwhile()
  set(${out} ${parts} PARENT_SCOPE)
endfunction()

# mirentol_version_header(TARGET <target> NAME <deliverable> [VERSION a.b.c.d] [DESCRIPTION text])
# Writes <NAME>Version.h into the target's generated include folder: the version resource of one
# deliverable (major, minor, build, revision, the text forms and the description), and embeds the
# version as an ELF note in the target's file.
function(mirentol_version_header)
  cmake_parse_arguments(V "" "TARGET;NAME;VERSION;DESCRIPTION" "" ${ARGN})
  if(NOT V_VERSION)
    set(V_VERSION ${PROJECT_VERSION})
  endif()
  mirentol_version_parts(parts "${V_VERSION}")
  list(GET parts 0 VERSION_MAJOR)
  list(GET parts 1 VERSION_MINOR)
  list(GET parts 2 VERSION_BUILD)
  list(GET parts 3 VERSION_REVISION)
  string(TOUPPER "${V_NAME}" NAME_UPPER)
  set(VERSION_NAME "${V_NAME}")
  set(VERSION_DESCRIPTION "${V_DESCRIPTION}")
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.h.in ${dir}/${V_NAME}Version.h @ONLY)
  target_include_directories(${V_TARGET} PUBLIC ${dir})
  # The same version as an ELF note in the file itself, so that it can be read from the file
  # (Platform/FileVersion.h).
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionNote.cpp.in ${dir}/${V_NAME}VersionNote.cpp @ONLY)
  target_sources(${V_TARGET} PRIVATE ${dir}/${V_NAME}VersionNote.cpp)
endfunction()

# Headers that almost every translation unit of the project includes, compiled once per target.
set(MIRENTOL_PCH_CORE <QByteArray> <QHash> <QList> <QMap> <QObject> <QString> <QStringList> <QVariant>
    <map> <memory> <string> <vector>)

# mirentol_precompile(<target> [WIDGETS] [GTEST] [HEADERS header ...]): precompiled headers for one
# target. A precompiled header costs about as much to build as one batch of a unity build and takes
# some hundred megabytes on disk, so only targets that compile in more than one batch get one.
function(mirentol_precompile target)
  cmake_parse_arguments(P "WIDGETS;GTEST" "" "HEADERS" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.(cpp|cxx|cc)$")
  list(LENGTH sources source_count)
  set(batch 2)
  if(CMAKE_UNITY_BUILD)
    set(batch ${CMAKE_UNITY_BUILD_BATCH_SIZE})
  endif()
  if(NOT source_count GREATER batch)
    return()
  endif()
  set(headers ${MIRENTOL_PCH_CORE} ${P_HEADERS})
  if(P_WIDGETS)
    list(APPEND headers <QWidget> <QDialog> <QPainter> <QLineEdit> <QComboBox>)
  endif()
  if(P_GTEST)
    list(APPEND headers <gtest/gtest.h>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# mirentol_library(<name> [SHARED] SOURCES ... [LIBS ...])
# A framework or shared-code library: static, -fPIC, hidden visibility, linked into every deliverable.
function(mirentol_library name)
  cmake_parse_arguments(L "SHARED" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
  if(L_SHARED)
    add_library(${name} SHARED ${L_SOURCES})
  else()
    add_library(${name} STATIC ${L_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  mirentol_precompile(${name})
  if(L_LIBS)
    target_link_libraries(${name} PRIVATE ${L_LIBS})
  endif()
  if(L_PUBLIC_LIBS)
    target_link_libraries(${name} PUBLIC ${L_PUBLIC_LIBS})
  endif()
endfunction()

# mirentol_program_sources(<sources-var> <folders-var>)
# The sources of a program's library: every .cpp and .h below the current folder but main.cpp (new
# files join by themselves), and every folder below it but "resources", for the include path.
function(mirentol_program_sources sources_var folders_var)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  set(folders)
  foreach(entry IN LISTS entries)
    get_filename_component(name ${entry} NAME)
    if(IS_DIRECTORY ${entry} AND NOT name STREQUAL "resources")
      list(APPEND folders ${entry})
    endif()
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${folders_var} ${folders} PARENT_SCOPE)
endfunction()

# mirentol_program(<name> SOURCES ... LIBS ...): one of the three programs, built into build/bin.
function(mirentol_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${MIRENTOL_BIN_DIR}
    BUILD_RPATH "$ORIGIN")
endfunction()

# mirentol_plugin(<name> SOURCES ... LIBS ...): a transmitter plug-in, build/bin/Extensions/<name>.so,
# exporting only CreateExtension and DestroyExtension.
function(mirentol_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${MIRENTOL_BIN_DIR}/Extensions
    BUILD_RPATH "$ORIGIN/.."
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/PluginExports.map)
  target_link_options(${name} PRIVATE -Wl,--no-undefined
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/PluginExports.map)
endfunction()

# mirentol_module_resources(TARGET <target> MODULE <name> [STRINGS <file>] [DATA <id> <file> ...]
#                           [BITMAPS <id> <file> ...])
# Puts a module's string table and numbered data and bitmap resources into the resource tree under
# ":/<name>/".
function(mirentol_module_resources)
  cmake_parse_arguments(R "" "TARGET;MODULE;STRINGS" "DATA;BITMAPS" ${ARGN})
  set(files)
  if(R_STRINGS)
    set_source_files_properties(${R_STRINGS} PROPERTIES QT_RESOURCE_ALIAS strings.xml)
    list(APPEND files ${R_STRINGS})
  endif()
  foreach(kind DATA BITMAPS)
    if(kind STREQUAL "DATA")
      set(folder data)
    else()
      set(folder bitmap)
    endif()
    set(pairs ${R_${kind}})
    list(LENGTH pairs n)
    math(EXPR odd "${n} % 2")
    if(odd)
      message(FATAL_ERROR "mirentol_module_resources: ${kind} takes pairs of id and file")
    endif()
    while(pairs)
      list(POP_FRONT pairs id file)
      set_source_files_properties(${file} PROPERTIES QT_RESOURCE_ALIAS ${folder}/${id})
      list(APPEND files ${file})
    endwhile()
  endforeach()
  qt_add_resources(${R_TARGET} "${R_TARGET}_${R_MODULE}_resources" PREFIX "/${R_MODULE}" FILES ${files})
endfunction()

# mirentol_page_icons(<out-var> <role> <id> [<role> <id> ...])
# Draws the page-button icons of a transmitter plug-in (Data/tools/page_icons.py, 32 x 16 pixels) into
# the current binary folder, one per resource id, and stores "<id> <file>" pairs in <out-var>, for the
# plug-in's DATA of mirentol_module_resources. MIRENTOL_TAVORDX_PAGE_ICONS are the ids of the
# TavorDX family's pages.
set(MIRENTOL_TAVORDX_PAGE_ICONS device 1008 factory 1009 linearization 1011 log 1012 limits 1013 outputs 1014
    process 1015 test 1016)
function(mirentol_page_icons out)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(tools ${PROJECT_SOURCE_DIR}/Data/tools)
  set(pairs)
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args role id)
    set(file ${CMAKE_CURRENT_BINARY_DIR}/art/PageIcon${id}.bmp)
    add_custom_command(
      OUTPUT ${file}
      COMMAND ${Python3_EXECUTABLE} -B ${tools}/page_icons.py ${role} ${file}
      DEPENDS ${tools}/page_icons.py ${tools}/pictures.py
      COMMENT "Drawing page icon ${id} (${role})"
      VERBATIM)
    list(APPEND pairs ${id} ${file})
  endwhile()
  set(${out} ${pairs} PARENT_SCOPE)
endfunction()

# mirentol_splash_bitmap(<out-var> PROGRAM <name>)
# Draws the start-up picture of a program (Data/tools/splash.py) into the current binary folder
# and stores the file's path in <out-var>, for the program's BITMAPS of mirentol_module_resources.
function(mirentol_splash_bitmap out)
  cmake_parse_arguments(S "" "PROGRAM" "" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(tools ${PROJECT_SOURCE_DIR}/Data/tools)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/art/${S_PROGRAM}Splash.bmp)
  add_custom_command(
    OUTPUT ${file}
    COMMAND ${Python3_EXECUTABLE} -B ${tools}/splash.py ${S_PROGRAM} ${file}
    DEPENDS ${tools}/splash.py ${tools}/pictures.py
    COMMENT "Drawing the start-up picture of ${S_PROGRAM}"
    VERBATIM)
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# mirentol_skin_bitmap(<out-var>)
# Draws the bitmap of the "XpBlue" skin (Data/tools/skin.py) into the current binary folder and
# stores the file's path in <out-var>; its definition is Data/Skins/XpBlue.xml.
function(mirentol_skin_bitmap out)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(tools ${PROJECT_SOURCE_DIR}/Data/tools)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/art/XpBlue.bmp)
  add_custom_command(
    OUTPUT ${file}
    COMMAND ${Python3_EXECUTABLE} -B ${tools}/skin.py ${file}
    DEPENDS ${tools}/skin.py ${tools}/pictures.py
    COMMENT "Drawing the bitmap of the XpBlue skin"
    VERBATIM)
  set(${out} ${file} PARENT_SCOPE)
endfunction()

# mirentol_language_library(TARGET <target> BASE <base name> LANGUAGE <code> MODULE <module>
#                           STRINGS <file> [TEXTS <file> ...] [DATA <id> <file> ...] [VERSION a.b.c.d]
#                           [DESTINATION <folder>])
# A language resource library: the binary resource file "<base>_<code>.rcc" (by default in build/bin
# beside the programs) with a "version" entry and the module's translated string table, the texts of
# its dialogs, pages and menus (translation XML files, "<module>/texts/<file name>") and data
# resources under "<module>/", built by the custom target <target>.
function(mirentol_language_library)
  cmake_parse_arguments(L "" "TARGET;BASE;LANGUAGE;MODULE;STRINGS;VERSION;DESTINATION" "DATA;TEXTS" ${ARGN})
  if(NOT L_VERSION)
    set(L_VERSION ${PROJECT_VERSION})
  endif()
  if(NOT L_DESTINATION)
    set(L_DESTINATION ${MIRENTOL_BIN_DIR})
  endif()
  mirentol_version_parts(parts "${L_VERSION}")
  list(JOIN parts "." version)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/language/${L_BASE}_${L_LANGUAGE})
  file(WRITE ${dir}/version "${version}\n")
  set(entries "    <file alias=\"version\">${dir}/version</file>\n")
  get_filename_component(strings ${L_STRINGS} ABSOLUTE)
  string(APPEND entries "    <file alias=\"${L_MODULE}/strings.xml\">${strings}</file>\n")
  foreach(file IN LISTS L_TEXTS)
    get_filename_component(file ${file} ABSOLUTE)
    get_filename_component(name ${file} NAME)
    string(APPEND entries "    <file alias=\"${L_MODULE}/texts/${name}\">${file}</file>\n")
  endforeach()
  while(L_DATA)
    list(POP_FRONT L_DATA id file)
    get_filename_component(file ${file} ABSOLUTE)
    string(APPEND entries "    <file alias=\"${L_MODULE}/data/${id}\">${file}</file>\n")
  endwhile()
  file(WRITE ${dir}/library.qrc "<RCC>\n  <qresource prefix=\"/\">\n${entries}  </qresource>\n</RCC>\n")
  qt_add_binary_resources(${L_TARGET} ${dir}/library.qrc DESTINATION ${L_DESTINATION}/${L_BASE}_${L_LANGUAGE}.rcc)
endfunction()

# mirentol_program_files(TARGET <target> FOLDER <folder> FILES <file> ...)
# Copies data files into a folder beside the programs (build/bin/<folder>), kept up to date by the
# custom target <target>, which every build makes.
function(mirentol_program_files)
  cmake_parse_arguments(P "" "TARGET;FOLDER" "FILES" ${ARGN})
  set(outputs)
  foreach(file IN LISTS P_FILES)
    get_filename_component(name ${file} NAME)
    set(out ${MIRENTOL_BIN_DIR}/${P_FOLDER}/${name})
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${file} ${out}
      DEPENDS ${file}
      VERBATIM)
    list(APPEND outputs ${out})
  endforeach()
  add_custom_target(${P_TARGET} ALL DEPENDS ${outputs})
endfunction()
