// Allegro for tests that draw without a display: the library started on its
// SYSTEM_NONE driver at 8 bits per pixel, and a memory bitmap standing in
// for the screen while a test draws on it.
#pragma once

struct BITMAP;

// Starts the library once per process; every call sets 8 bits per pixel.
void start_headless_allegro();

struct StandInScreen {
    BITMAP* bitmap = nullptr;  // the screen while it stands in
    BITMAP* saved = nullptr;   // the screen before it
};

// Makes a w x h memory bitmap of the colour and puts it in place of the
// screen; false when it cannot be made (the screen is then as it was).
bool stand_in_screen_start(StandInScreen* s, int w, int h, int colour);

// Puts back the screen found at the start and destroys the stand-in.
void stand_in_screen_stop(StandInScreen* s);
