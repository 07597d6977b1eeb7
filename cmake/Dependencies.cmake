# Libraries from Debian packages; scripts/setup.sh installs them.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavcodec libavformat libavfilter libavutil libswscale libswresample libavdevice)
# Qt for the whole tree: the desktop program, the editors and the tests.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets DBus Network Svg Test)
