// Sonabel keeps no settings, and neither may the toolkit on its behalf.
#pragma once

// Asks for the toolkit's own file dialog everywhere, and for no shader
// cache, before anything of the desktop is loaded. The desktop's dialogs
// (GTK's, the portal's, KDE's) keep lists of recent files and places under
// the user's home, and the portal's asks before replacing a file; the KDE
// theme probes OpenGL at start-up, and Mesa then caches shaders there. Call
// once, before the application object is made.
void KeepTheDesktopFromRemembering();

// Points the toolkit's per-user settings (the file dialog's history, last
// folder and view) where no file can be made, so that none is written.
// Call once, after the application object exists.
void KeepNoToolkitSettings();
