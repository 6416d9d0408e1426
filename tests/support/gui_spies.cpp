/*
 * Global records carry a test's answers to the spies and the arguments they saw back to the test;
 * each call overwrites the last one's arguments, and only the count adds up.
 */
#include "gui_spies.h"

#include <algorithm>
#include <cstring>

SelectorSpy selector_spy;
AlertSpy alert_spy;

std::string text_or_null(const char* s) {
    return s ? std::string(s) : std::string("(null)");
}

int spy_file_select(const char* message, char* path, const char* ext, int size, int w, int h) {
    SelectorSpy& s = selector_spy;
    s.calls++;
    s.message = text_or_null(message);
    s.ext = text_or_null(ext);
    // Read up to its terminator before the answer overwrites the buffer, so path must be non-null
    // and terminated.
    s.path_seen = path;
    s.size = size;
    s.w = w;
    s.h = h;
    if (!(s.keep_buffer_when_empty && s.answer.empty()) && size > 0) {
        memset(path, 0, size_t(size));
        // With size 4, "abcdef" leaves "abcd" and "ab" is followed by two zeros.
        memcpy(path, s.answer.data(), std::min(s.answer.size(), size_t(size)));
    }
    return s.result;
}

int spy_alert(const char* s1, const char* s2, const char* s3, const char* b1, const char* b2,
              int c1, int c2) {
    AlertSpy& a = alert_spy;
    a.calls++;
    a.s1 = text_or_null(s1);
    a.s2 = text_or_null(s2);
    a.s3 = text_or_null(s3);
    a.b1 = text_or_null(b1);
    a.b2 = text_or_null(b2);
    a.c1 = c1;
    a.c2 = c2;
    return a.result;
}

GuiSpies::GuiSpies() : saved_alert(gui_alert), saved_select(gui_file_select) {
    // Answers set before the guard is made are lost here.
    selector_spy = SelectorSpy{};
    alert_spy = AlertSpy{};
    gui_alert = spy_alert;
    gui_file_select = spy_file_select;
}

GuiSpies::~GuiSpies() {
    gui_alert = saved_alert;
    gui_file_select = saved_select;
}
