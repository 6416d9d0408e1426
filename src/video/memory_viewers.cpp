// Placeholder until the viewers are built.
#include "video/viewers.h"

void viewer_menu() {}
void choose_display_mode() {}
int debug_display_ok() { return 1; }
void view_rom() {}
void view_memory() {}
void view_chars() {}
void char_to_bitmap(const uint16_t*, BITMAP*) {}
