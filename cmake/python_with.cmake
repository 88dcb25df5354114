# korveld_python_with(VARIABLE IMPORTS DOC): caches in VARIABLE the first
# python3 that can `import IMPORTS` (Debian's /usr/bin/python3 ahead of the
# PATH's, which may lack Debian's bindings), or "" when none can.
#   korveld_python_with(KORVELD_GDAL_PYTHON "osgeo.gdal, numpy" "...")
function(korveld_python_with variable imports doc)
  if(DEFINED ${variable})
    return()
  endif()
  find_program(korveld_path_python3 python3)
  set(found "")
  foreach(candidate /usr/bin/python3 ${korveld_path_python3})
    if(NOT found AND EXISTS ${candidate})
      # QGIS's bindings load Qt, which needs no display this way.
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
                ${candidate} -c "import ${imports}"
        RESULT_VARIABLE failed OUTPUT_QUIET ERROR_QUIET)
      if(failed EQUAL 0)
        set(found ${candidate})
      endif()
    endif()
  endforeach()
  set(${variable} "${found}" CACHE FILEPATH "${doc}")
endfunction()
