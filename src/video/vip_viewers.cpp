// Placeholder until the viewers are built.
#include "video/viewers.h"

void view_object_groups() {}
void view_bg_segments() {}
void view_worlds() {}
void draw_object_group(ObjectEntry*, BITMAP*, int) {}
