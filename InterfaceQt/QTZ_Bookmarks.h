#pragma once

// Connects the scene layer's bookmark hooks to the platform's bookmarks;
// the main window calls it once at start-up, before the settings are read.
void installPlatformBookmarks();
