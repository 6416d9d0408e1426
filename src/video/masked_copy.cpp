// The renderer's transparent copy: what Allegro's masked_blit does for 8-bit
// bitmaps (the same clipping, index 0 left out), eight pixels at a time.
// Allegro's own loop branches on every pixel, and with the mixed pixels of
// real backgrounds that costs several times more than the whole frame may.
#include "video/masked_copy.h"

#include <cstring>

namespace {

constexpr uint64_t LOW7 = 0x7F7F7F7F7F7F7F7Full;
constexpr uint64_t HIGH = 0x8080808080808080ull;

// 0xFF in every byte of s that is not 0, 0x00 in every byte that is.
inline uint64_t nonzero_bytes(uint64_t s) {
    const uint64_t high = (((s & LOW7) + LOW7) | s) & HIGH;
    return (high >> 7) * 0xFF;
}

void copy_row(const unsigned char* s, unsigned char* d, int w) {
    int x = 0;
    for (; x + 8 <= w; x += 8) {
        uint64_t sv, dv;
        std::memcpy(&sv, s + x, 8);
        if (!sv) continue;  // a wholly transparent run
        std::memcpy(&dv, d + x, 8);
        const uint64_t m = nonzero_bytes(sv);
        dv = (dv & ~m) | (sv & m);
        std::memcpy(d + x, &dv, 8);
    }
    for (; x < w; x++)
        if (s[x]) d[x] = s[x];
}

bool plain_8bit_memory(BITMAP* b) {
    return is_memory_bitmap(b) && !is_sub_bitmap(b) && bitmap_color_depth(b) == 8;
}

}  // namespace

void masked_copy(BITMAP* src, BITMAP* dest, int s_x, int s_y, int d_x, int d_y, int w, int h) {
    if (!plain_8bit_memory(src) || !plain_8bit_memory(dest)) {
        masked_blit(src, dest, s_x, s_y, d_x, d_y, w, h);
        return;
    }
    // Allegro's blit clipping, step for step: the source rectangle first
    // (moving the destination with it), then the destination's clip rectangle.
    if (s_x >= src->w || s_y >= src->h || d_x >= dest->cr || d_y >= dest->cb) return;
    if (s_x < 0) {
        w += s_x;
        d_x -= s_x;
        s_x = 0;
    }
    if (s_y < 0) {
        h += s_y;
        d_y -= s_y;
        s_y = 0;
    }
    if (s_x + w > src->w) w = src->w - s_x;
    if (s_y + h > src->h) h = src->h - s_y;
    if (d_x < dest->cl) {
        d_x -= dest->cl;
        w += d_x;
        s_x -= d_x;
        d_x = dest->cl;
    }
    if (d_y < dest->ct) {
        d_y -= dest->ct;
        h += d_y;
        s_y -= d_y;
        d_y = dest->ct;
    }
    if (d_x + w > dest->cr) w = dest->cr - d_x;
    if (d_y + h > dest->cb) h = dest->cb - d_y;
    if (w <= 0 || h <= 0) return;
    for (int y = 0; y < h; y++) copy_row(src->line[s_y + y] + s_x, dest->line[d_y + y] + d_x, w);
}
