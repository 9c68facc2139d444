# Packs the Windows programs (cmake -P, from the ratedesk_package target):
# the folder PACKAGE_DIR is laid anew and zipped into PACKAGE_ZIP, the zip
# written beside and renamed into place, so that no half-written zip is left.
file(REMOVE_RECURSE ${PACKAGE_DIR})
file(MAKE_DIRECTORY ${PACKAGE_DIR}/platforms ${PACKAGE_DIR}/imageformats ${PACKAGE_DIR}/iconengines
  ${PACKAGE_DIR}/styles)
file(COPY ${PROGRAMS} ${DLLS} ${FILES} DESTINATION ${PACKAGE_DIR})
file(COPY ${PLATFORMS} DESTINATION ${PACKAGE_DIR}/platforms)
file(COPY ${IMAGEFORMATS} DESTINATION ${PACKAGE_DIR}/imageformats)
file(COPY ${ICONENGINES} DESTINATION ${PACKAGE_DIR}/iconengines)
file(COPY ${STYLES} DESTINATION ${PACKAGE_DIR}/styles)
# The programs and the runtime without their symbols (libstdc++ alone is
# 23 MB with them).
foreach(binary ${PROGRAMS} ${DLLS})
  get_filename_component(name ${binary} NAME)
  execute_process(COMMAND ${STRIP} --strip-unneeded ${PACKAGE_DIR}/${name} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip ${name}")
  endif()
endforeach()
get_filename_component(parent ${PACKAGE_DIR} DIRECTORY)
get_filename_component(name ${PACKAGE_DIR} NAME)
file(REMOVE ${PACKAGE_ZIP}.part)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${PACKAGE_ZIP}.part --format=zip -- ${name}
  WORKING_DIRECTORY ${parent} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot write ${PACKAGE_ZIP}")
endif()
file(RENAME ${PACKAGE_ZIP}.part ${PACKAGE_ZIP})
