// Sanitizer builds: what the desktop libraries allocate once and keep for the life of the process
// (font cache, D-Bus, GLib types, GTK's and Pango's tables) is no leak of the program's. They never
// call into the program, so no leak of ours hides behind these names. The editor library of the chat
// view sometimes keeps one 72-byte block of its own past its control's end.
#pragma once

namespace korvane::ui {

inline constexpr char kDesktopLeakSuppressions[] = "leak:libfontconfig.so\n"
                                                   "leak:libdbus-1.so\n"
                                                   "leak:libglib-2.0.so\n"
                                                   "leak:libgobject-2.0.so\n"
                                                   "leak:libgio-2.0.so\n"
                                                   "leak:libgtk-3.so\n"
                                                   "leak:libgdk-3.so\n"
                                                   "leak:libpango-1.0.so\n"
                                                   "leak:libpangoft2-1.0.so\n"
                                                   "leak:libcairo.so\n"
                                                   "leak:libharfbuzz.so\n"
                                                   "leak:libatk-bridge-2.0.so\n"
                                                   "leak:libwx_gtk3u_stc-3.2.so\n";

} // namespace korvane::ui
