# Installs the build into a fresh folder and checks that the desktop program arrives with
# its desktop entry, icon, update file type, manual page and udev rule. Run by CTest:
# cmake -DBUILD=... -DPREFIX=... -P
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(wanted
    bin/korvane-charger-update
    share/applications/korvane-charger-update.desktop
    share/icons/hicolor/48x48/apps/korvane-charger-update.png
    lib/udev/rules.d/70-korvane-charger.rules
    share/mime/packages/korvane-charger-update.xml
    share/man/man1/korvane-charger-update.1.gz)
  if(NOT EXISTS ${PREFIX}/${wanted})
    message(FATAL_ERROR "not installed: ${wanted}")
  endif()
endforeach()
file(READ ${PREFIX}/lib/udev/rules.d/70-korvane-charger.rules rule)
foreach(part [[ATTRS{idVendor}=="10c4"]] [[ATTRS{idProduct}=="ea60"]] [[TAG+="uaccess"]]
             [[ENV{ID_MM_DEVICE_IGNORE}="1"]] [[ATTR{power/control}="on"]])
  string(FIND "${rule}" "${part}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the udev rule lacks ${part}")
  endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/korvane-charger-update.desktop entry)
# %f: "Open with" hands the program one update file, which it takes as a drop.
foreach(line "Exec=korvane-charger-update %f" "Icon=korvane-charger-update" "Type=Application"
             "MimeType=application/x-korvane-charger-update;")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
