# SPDX-License-Identifier: GPL-3.0-or-later
# What a test inherits of the caller's desktop, language and toolkit
# settings through the suite's CTest file (tests/environment.cmake.in):
# read here after a developer's terminal's environment is put in place,
# as CTest reads it before it starts the tests.
# Usage: cmake -DENVIRONMENT=<build>/tests/environment.cmake -P environment_test.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ENVIRONMENT)
  message(FATAL_ERROR "usage: cmake -DENVIRONMENT=<build>/tests/environment.cmake -P environment_test.cmake")
endif()

# A developer's terminal on a desktop, with values that name nothing here.
set(caller
  "DISPLAY=:4321" "XAUTHORITY=/nonexistent/caller/.Xauthority" "WAYLAND_DISPLAY=wayland-4321"
  "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/caller/bus"
  "AT_SPI_BUS_ADDRESS=unix:path=/nonexistent/caller/at-spi"
  "SPEECHD_ADDRESS=unix_socket:/nonexistent/caller/speechd.sock"
  "PULSE_SERVER=unix:/nonexistent/caller/pulse" "SSH_AUTH_SOCK=/nonexistent/caller/ssh"
  "XDG_CURRENT_DESKTOP=KDE" "XDG_SESSION_TYPE=wayland" "DESKTOP_SESSION=plasma" "KDE_FULL_SESSION=true"
  "GTK_MODULES=gail:atk-bridge" "GTK_THEME=Adwaita:dark" "GDK_SCALE=2" "GDK_DPI_SCALE=1.5"
  "XCURSOR_THEME=breeze_cursors" "XCURSOR_SIZE=48" "XMODIFIERS=@im=ibus" "GTK_IM_MODULE=ibus"
  "LANGUAGE=de_DE:de" "LANG=de_DE.UTF-8" "LC_NUMERIC=de_DE.UTF-8" "LC_TIME=he_IL.UTF-8" "LC_MESSAGES=ar_EG.UTF-8"
  "QT_QPA_PLATFORM=wayland" "QT_QPA_PLATFORMTHEME=kde" "QT_STYLE_OVERRIDE=Fusion" "QT_SCALE_FACTOR=2"
  "QT_SCREEN_SCALE_FACTORS=DP-1=1.5" "QT_FONT_DPI=144" "QT_IM_MODULE=ibus" "QT_ACCESSIBILITY=1"
  "QT_LOGGING_RULES=*.debug=true" "QT_AUTO_SCREEN_SCALE_FACTOR=1" "QT_WAYLAND_DECORATION=bradient"
  "QML_IMPORT_PATH=/nonexistent/caller/qml" "QSG_RENDER_LOOP=basic"
  "HOME=/nonexistent/caller" "XDG_CONFIG_HOME=/nonexistent/caller/.config"
  "XDG_DATA_HOME=/nonexistent/caller/.local/share" "XDG_CACHE_HOME=/nonexistent/caller/.cache"
  "XDG_STATE_HOME=/nonexistent/caller/.local/state" "XDG_RUNTIME_DIR=/nonexistent/caller-runtime")
foreach(entry IN LISTS caller)
  string(REGEX MATCH "^[^=]*" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" value "${entry}")
  set(ENV{${name}} "${value}")
endforeach()

include("${ENVIRONMENT}")

# What the tests see instead.
set(wanted QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8)
set(own_folders HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR)
set(failures 0)
foreach(entry IN LISTS caller)
  string(REGEX MATCH "^[^=]*" name "${entry}")
  if(name IN_LIST own_folders)
    continue()
  endif()
  if(NOT name STREQUAL "QT_QPA_PLATFORM" AND DEFINED ENV{${name}})
    message("FAIL: a test sees the caller's ${name}=$ENV{${name}}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
foreach(entry IN LISTS wanted)
  string(REGEX MATCH "^[^=]*" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" value "${entry}")
  if(NOT "$ENV{${name}}" STREQUAL "${value}")
    message("FAIL: a test sees ${name}=$ENV{${name}}, not ${value}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
# A home and folders of the suite's own, each there and none the caller's.
foreach(name IN LISTS own_folders)
  if(NOT DEFINED ENV{${name}} OR "$ENV{${name}}" MATCHES "^/nonexistent/caller" OR NOT IS_DIRECTORY "$ENV{${name}}")
    message("FAIL: a test's ${name} is '$ENV{${name}}', not a folder of the suite's own")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures} of the caller's settings reach the tests")
endif()
message("no test sees the caller's desktop, language, regional or toolkit settings, home or runtime folder")
