// Sanitizer builds: what the desktop libraries allocate once and keep for the life of the process is
// no leak of the program's. With the sanitizer's fast unwinder a report names only the frames up to
// the first library built without frame pointers, so a name here matches where the block was
// allocated. Only libraries that never allocate for the program and never call into it are named:
// the font library's caches and D-Bus (SDL's audio start-up on a display). The editor library of the
// chat view offers a selection as the X primary selection; when another program takes the selection
// over, wx keeps the offered text until exit. Allocations made through GLib, GTK or cairo are never
// left out: the program asks for them too.
#pragma once

namespace korvane::ui {

inline constexpr char kDesktopLeakSuppressions[] = "leak:libfontconfig.so\n"
                                                   "leak:libdbus-1.so\n"
                                                   "leak:libwx_gtk3u_stc-3.2.so\n";

} // namespace korvane::ui
