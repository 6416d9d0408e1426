// The GUI calls that the front end's operations make to ask the user:
// Allegro's alert and file selector, behind pointers so that tests can stand
// in for the user without a screen.
#pragma once

using AlertFunction = int (*)(const char* s1, const char* s2, const char* s3, const char* b1,
                              const char* b2, int c1, int c2);
using FileSelectFunction = int (*)(const char* message, char* path, const char* ext, int size,
                                   int w, int h);

extern AlertFunction gui_alert;             // Allegro's alert
extern FileSelectFunction gui_file_select;  // Allegro's file_select_ex
