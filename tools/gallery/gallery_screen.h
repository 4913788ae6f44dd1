// The gallery: one screen with every kind of widget, styled by a skin, for
// looking at the widgets and for the screenshot tests.
//
// Named widgets (for "press" in input scripts): UP_BUTTON, DOWN_BUTTON (the
// cyclic list), RADIO_BUTTON1, RADIO_BUTTON2 (a radio pair), VOLUME (the
// slider), VOLUME_BUTTON, PREVIOUS_BUTTON, NEXT_BUTTON (step the slider),
// FRAME (a framed view with a close button). Moving the slider fills the
// progress gauge. The system close ends the screen.
#pragma once

#include <string>

#include "skin/skin.h"
#include "ui/layout_view.h"

namespace fw::gallery {

// Reads a loose skin file from the host into a new skin (which becomes
// CSkin::Current()); null with `why` when it cannot be read.
CRef<CSkin> LoadSkinFile(const std::string& path, std::string* why);

// Builds the gallery screen for a display of the manager's size; the skin
// must exist.
CRef<CLayoutView> MakeGalleryScreen();

// Runs the gallery in the main window on the process's display until the
// screen is closed. Returns 0, or 1 with a message when the skin does not
// read.
int RunGallery(const std::string& skin_path);

}  // namespace fw::gallery
