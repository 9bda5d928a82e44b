#pragma once

// The macOS install path that decides the start-up instance's plug-in path.
inline constexpr const char* VLC_PATH = "/Applications/VLC.app/Contents/MacOS/lib/libvlc.dylib";

// Creates the process-wide start-up engine instance ("--quiet", plus
// "--plugin-path=<folder of VLC_PATH>" when that file exists) and holds it
// until the process ends. Throws std::runtime_error when libVLC cannot start.
void create_startup_instance();
