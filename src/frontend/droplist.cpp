#include "frontend/droplist.h"

namespace {

constexpr int NO_ROW = -10000;

// What every message needs: the strings, the row height and the lower edge
// of the open list.
struct ListShape {
    const char* const* items;
    int n;
    int row_h;
    int bottom;
};

ListShape shape_of(DIALOG* d) {
    ListShape s;
    s.items = static_cast<const char* const*>(d->dp);
    s.n = 0;
    if (s.items)
        while (s.items[s.n]) s.n++;
    if (d->d1 >= s.n) d->d1 = s.n - 1;
    s.row_h = text_height(font) + 4;
    s.bottom = d->y + d->h + s.n * s.row_h;
    return s;
}

// A selection below the first entry (only a bad preset makes one) is shown
// and stepped from as the first entry.
int shown_entry(const DIALOG* d) {
    return d->d1 < 0 ? 0 : d->d1;
}

void draw_text(const ListShape& s, int i, int x, int y, int color) {
    if (i < s.n) gui_textout_ex(screen, s.items[i], x, y, color, -1, 0);
}

void draw_list(DIALOG* d, const ListShape& s) {
    int fg = (d->flags & D_DISABLED) ? gui_mg_color : d->fg;
    int bg = d->bg;
    const int x = d->x, y = d->y, w = d->w, h = d->h;

    rect(screen, x, y, x + w, y + h, fg);
    // The focused box is drawn inverted, with a dotted frame.
    int box_fg = fg, box_bg = bg;
    if (d->flags & D_GOTFOCUS) {
        box_fg = bg;
        box_bg = fg;
    }
    rectfill(screen, x + 1, y + 1, x + w - 1, y + h - 1, box_bg);
    draw_text(s, shown_entry(d), x + 6, y + h / 2 - text_height(font) / 2 + 1, box_fg);
    if (d->flags & D_GOTFOCUS) {
        for (int px = x + 2; px < x + w; px += 2) {
            putpixel(screen, px, y + 2, box_fg);
            putpixel(screen, px, y + h - 2, box_fg);
        }
        for (int py = y + 2; py < y + h; py += 2) {
            putpixel(screen, x + 2, py, box_fg);
            putpixel(screen, x + w - 2, py, box_fg);
        }
    }

    if (!(d->flags & D_SELECTED)) return;
    rect(screen, x, y + h, x + w, s.bottom, fg);
    rectfill(screen, x + 1, y + h + 1, x + w - 1, s.bottom - 1, bg);
    for (int i = 0; i < s.n; i++) {
        int top = y + h + i * s.row_h;
        int color = fg;
        if (i == d->d2) {
            rectfill(screen, x + 1, top, x + w - 1, top + s.row_h, fg);
            color = bg;
        }
        draw_text(s, i, x + 4, top + 3, color);
    }
}

void redraw(DIALOG* d) {
    scare_mouse();
    object_message(d, MSG_DRAW, 0);
    unscare_mouse();
}

// Strictly inside the box and the area of the open list: the edge lines
// themselves do not count.
bool inside(const DIALOG* d, const ListShape& s, int mx, int my) {
    return d->x < mx && mx < d->x + d->w && d->y < my && my < s.bottom;
}

int track_click(DIALOG* d, const ListShape& s) {
    d->d2 = NO_ROW;
    bool read_any = false, last_inside = false;
    bool have_last = false;
    int last_x = 0, last_y = 0;
    while (gui_mouse_b() & 1) {
        int mx = gui_mouse_x();
        int my = gui_mouse_y();
        read_any = true;
        last_inside = inside(d, s, mx, my);
        bool moved = !have_last || mx != last_x || my != last_y;
        if (moved && last_inside) {
            have_last = true;
            last_x = mx;
            last_y = my;
            // Truncated toward zero, so the whole box is row 0.
            int row = (my - d->y - d->h) / s.row_h;
            if (row != d->d2) {
                if (d->flags & D_SELECTED) {
                    if (my >= d->y + d->h) d->d2 = row;
                } else {
                    d->d2 = d->d1;
                }
                d->flags |= D_SELECTED;
                redraw(d);
            }
        }
        rest(1);
    }
    d->flags &= ~D_SELECTED;
    if (read_any && last_inside) d->d1 = d->d2;
    // The dialog manager draws everything again, which removes the list.
    return D_REDRAW;
}

int press_key(DIALOG* d, const ListShape& s, int c) {
    int result = D_USED_CHAR;
    int at = shown_entry(d);
    switch (c >> 8) {
        case KEY_UP:
            d->d1 = at > 0 ? at - 1 : at;
            break;
        case KEY_DOWN:
            d->d1 = at < s.n - 1 ? at + 1 : at;
            break;
        case KEY_HOME:
            d->d1 = 0;
            break;
        case KEY_END:
            d->d1 = s.n - 1;
            break;
        default:
            result = D_O_K;  // the rest of the dialog may want it
            break;
    }
    d->d2 = d->d1;
    redraw(d);
    return result;
}

}  // namespace

int d_droplist_proc(int msg, DIALOG* d, int c) {
    ListShape s = shape_of(d);
    switch (msg) {
        case MSG_DRAW:
            if (!(d->flags & D_HIDDEN)) draw_list(d, s);
            return D_O_K;
        case MSG_CLICK:
            if (d->flags & (D_HIDDEN | D_DISABLED)) return D_O_K;
            return track_click(d, s);
        case MSG_CHAR:
            if (d->flags & (D_HIDDEN | D_DISABLED)) return D_O_K;
            return press_key(d, s, c);
        case MSG_WANTFOCUS:
            return D_WANTFOCUS;
        default:
            return D_O_K;
    }
}
