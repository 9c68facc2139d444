# The Windows build's runtime: the mingw-w64 DLLs every program and Qt DLL
# imports (libstdc++, libgcc's unwinder, winpthreads), the tests' search path
# under Wine, and the package a clerk unzips (target ratedesk_package).

# Every program carries the manifest that makes its code page UTF-8.
enable_language(RC)
add_library(ratedesk_utf8_manifest OBJECT ${CMAKE_CURRENT_LIST_DIR}/utf8_manifest.rc)

# The CLI's standard streams in binary mode (windows_binary_stdio.cpp) and
# every file it opens (mingw-w64's binmode.o).
add_library(ratedesk_binary_stdio OBJECT ${CMAKE_CURRENT_LIST_DIR}/windows_binary_stdio.cpp)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=binmode.o
  OUTPUT_VARIABLE RATEDESK_MINGW_BINMODE OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT EXISTS "${RATEDESK_MINGW_BINMODE}")
  message(FATAL_ERROR "mingw-w64's binmode.o is not found")
endif()

# The runtime DLLs, where the compiler keeps them.
set(RATEDESK_MINGW_RUNTIME_DLLS)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}")
    # winpthreads lies in the target's own bin folder, not the compiler's.
    file(GLOB found /usr/${RATEDESK_CROSS}/lib/${dll} /usr/${RATEDESK_CROSS}/bin/${dll})
  endif()
  if(NOT found OR NOT EXISTS "${found}")
    message(FATAL_ERROR "the mingw-w64 runtime ${dll} is not found")
  endif()
  list(APPEND RATEDESK_MINGW_RUNTIME_DLLS ${found})
endforeach()

# Wine finds the runtime and the Qt DLLs through WINEPATH (";"-separated
# folders of this machine); the tests set it in their environment.
set(RATEDESK_WINEPATH)
foreach(dll ${RATEDESK_MINGW_RUNTIME_DLLS})
  get_filename_component(folder ${dll} DIRECTORY)
  list(APPEND RATEDESK_WINEPATH ${folder})
endforeach()
get_target_property(RATEDESK_QT_CORE_DLL Qt5::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(folder ${RATEDESK_QT_CORE_DLL} DIRECTORY)
list(APPEND RATEDESK_WINEPATH ${folder})
list(REMOVE_DUPLICATES RATEDESK_WINEPATH)
string(REPLACE ";" "\\;" RATEDESK_WINEPATH "${RATEDESK_WINEPATH}")

# The package: build/ratedesk-windows-x86_64.zip (in the build folder), one
# folder holding the two programs, the Qt DLLs and the plugins they load,
# the runtime DLLs, the forms, the icon, the port table and the clerk's
# notes. Every DLL that anything in it imports is in it or is Windows' own
# (scripts/windows --test checks).
set(RATEDESK_PACKAGE_NAME ratedesk-windows-x86_64)
set(RATEDESK_PACKAGE_ZIP ${CMAKE_BINARY_DIR}/${RATEDESK_PACKAGE_NAME}.zip)
add_custom_target(ratedesk_package ALL
  COMMAND ${CMAKE_COMMAND}
    -DPACKAGE_DIR=${CMAKE_BINARY_DIR}/package/${RATEDESK_PACKAGE_NAME}
    -DPACKAGE_ZIP=${RATEDESK_PACKAGE_ZIP}
    -DSTRIP=${CMAKE_STRIP}
    "-DPROGRAMS=$<TARGET_FILE:ratedesk>;$<TARGET_FILE:ratedesk-cli>"
    "-DDLLS=$<TARGET_FILE:Qt5::Core>;$<TARGET_FILE:Qt5::Gui>;$<TARGET_FILE:Qt5::Widgets>;$<TARGET_FILE:Qt5::Svg>;${RATEDESK_MINGW_RUNTIME_DLLS}"
    "-DPLATFORMS=$<TARGET_FILE:Qt5::QWindowsIntegrationPlugin>"
    "-DSTYLES=$<TARGET_FILE:Qt5::QWindowsVistaStylePlugin>"
    "-DIMAGEFORMATS=$<TARGET_FILE:Qt5::QICOPlugin>;$<TARGET_FILE:Qt5::QSvgPlugin>"
    "-DICONENGINES=$<TARGET_FILE:Qt5::QSvgIconPlugin>"
    "-DFILES=${RATEDESK_RUNTIME_DIR}/loginWindow.ui;${RATEDESK_RUNTIME_DIR}/UserInterface.ui;${RATEDESK_RUNTIME_DIR}/Tarvick.ico;${PROJECT_SOURCE_DIR}/samples/port_codes.xlsx;${PROJECT_SOURCE_DIR}/packaging/windows/README-Windows.txt;${PROJECT_SOURCE_DIR}/packaging/windows/ratedesk.cmd;${PROJECT_SOURCE_DIR}/packaging/windows/qt.conf"
    -P ${PROJECT_SOURCE_DIR}/cmake/windows_package.cmake
  DEPENDS ratedesk ratedesk-cli
  COMMENT "packing ${RATEDESK_PACKAGE_NAME}.zip"
  VERBATIM)
