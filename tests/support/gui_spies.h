// Stand-ins for the user at Allegro's alert and file selector: each records
// its last call in a global record and gives the answer a test set there.
// A GuiSpies guard puts them into gui_alert and gui_file_select and puts
// back the hooks it found.
#pragma once

#include <string>

#include "platform/gui_hooks.h"

// A string argument as the spies record it: "(null)" for a null pointer.
std::string text_or_null(const char* s);

struct SelectorSpy {
    int calls = 0;
    std::string message, ext, path_seen;  // path_seen: the buffer as given
    int size = 0, w = 0, h = 0;
    // What the user leaves in the buffer: it is cleared, then up to size bytes
    // of answer are written, unterminated when they fill it (a selector
    // writes at most size bytes). Written as well when the selector is
    // cancelled, as the user may have typed before cancelling.
    std::string answer;
    // Leaves the buffer as it was when answer is empty, so a test can take
    // the path a selector opens on.
    bool keep_buffer_when_empty = false;
    int result = 1;
};
extern SelectorSpy selector_spy;

struct AlertSpy {
    int calls = 0;
    std::string s1, s2, s3, b1, b2;
    int c1 = 0, c2 = 0;
    int result = 1;
};
extern AlertSpy alert_spy;

int spy_file_select(const char* message, char* path, const char* ext, int size, int w, int h);
int spy_alert(const char* s1, const char* s2, const char* s3, const char* b1, const char* b2,
              int c1, int c2);

// While it lives the hooks are the spies, whose records start afresh.
struct GuiSpies {
    GuiSpies();
    ~GuiSpies();
    GuiSpies(const GuiSpies&) = delete;
    GuiSpies& operator=(const GuiSpies&) = delete;

    AlertFunction saved_alert;
    FileSelectFunction saved_select;
};
