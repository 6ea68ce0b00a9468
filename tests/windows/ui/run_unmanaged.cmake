# Runs a Windows test program under Wine with its windows unmanaged: Wine draws their
# frames and shows, moves and closes them at once, instead of waiting on a window
# manager that the test display does not have.
#   cmake -DWINE=loader -DPROGRAM=path.exe -P run_unmanaged.cmake
get_filename_component(name ${PROGRAM} NAME)
execute_process(
  COMMAND ${WINE} reg add "HKCU\\Software\\Wine\\AppDefaults\\${name}\\X11 Driver"
          /v Managed /t REG_SZ /d N /f
  OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${WINE} ${PROGRAM} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${name} failed: ${result}")
endif()
