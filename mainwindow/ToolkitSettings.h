// Sonabel keeps no settings, and neither may the toolkit on its behalf.
#pragma once

// Points the toolkit's per-user settings (the file dialog's history, last
// folder and view) where no file can be made, so that none is written.
// Call once, after the application object exists.
void KeepNoToolkitSettings();
