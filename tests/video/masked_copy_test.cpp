// The renderer's masked copy gives exactly what Allegro's masked_blit gives,
// clipping included, for any rectangle a world record can produce.
#include <cstring>

#include "render_fixture.h"

namespace {

uint32_t next_random(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    // Drops the low byte: both constants are odd, so the state's lowest bit simply alternates, and
    // the remainder taken in random_in would show that pattern.
    return *state >> 8;
}

int random_in(uint32_t* state, int lo, int hi) {
    // Both ends are included, and hi must not be below lo: -5 to 1100 gives 1106 values, so
    // remainders 0 to 1105 become -5 to 1100.
    return lo + static_cast<int>(next_random(state) % static_cast<uint32_t>(hi - lo + 1));
}

class MaskedCopy : public RenderFixture {
   protected:
    // Source pixels: about a third transparent, some with the top bit set.
    static void fill_noise(BITMAP* b, uint32_t* seed) {
        for (int y = 0; y < b->h; y++)
            for (int x = 0; x < b->w; x++) {
                const int v = random_in(seed, 0, 5);
                const int high = 0x80 + random_in(seed, 0, 127);
                // 0 is the colour masked_blit skips. No pixel is ever 1, the colour the random
                // test clears to, so copied pixels stand out.
                b->line[y][x] = static_cast<unsigned char>(v < 2 ? 0 : v == 5 ? high : v);
            }
    }
    static bool same_pixels(BITMAP* a, BITMAP* b) {
        for (int y = 0; y < a->h; y++)
            if (std::memcmp(a->line[y], b->line[y], a->w) != 0) return false;
        return true;
    }
};

TEST_F(MaskedCopy, MatchesMaskedBlitOnRandomRectangles) {
    uint32_t seed = 2024;
    BITMAP* src = make(512, 512);
    fill_noise(src, &seed);
    BITMAP* want = make(EYE_IMAGE_SIZE, EYE_IMAGE_SIZE);
    BITMAP* got = make(EYE_IMAGE_SIZE, EYE_IMAGE_SIZE);
    for (int round = 0; round < 400; round++) {
        clear_to_color(want, 1);
        clear_to_color(got, 1);
        // Every fourth round with a clip rectangle smaller than the image.
        if (round % 4 == 3) {
            const int cl = random_in(&seed, 0, 100), ct = random_in(&seed, 0, 100);
            set_clip_rect(want, cl, ct, cl + 300, ct + 200);
            set_clip_rect(got, cl, ct, cl + 300, ct + 200);
        } else {
            // The clip rectangle stays with the bitmap, so the one from the round before must be
            // undone; its right and bottom edges are inclusive.
            set_clip_rect(want, 0, 0, EYE_IMAGE_SIZE - 1, EYE_IMAGE_SIZE - 1);
            set_clip_rect(got, 0, 0, EYE_IMAGE_SIZE - 1, EYE_IMAGE_SIZE - 1);
        }
        // Rectangles may lie partly or wholly outside either bitmap: sx -600 with w 500 ends left
        // of the source. Sizes can also be zero or negative.
        const int sx = random_in(&seed, -600, 700), sy = random_in(&seed, -600, 700);
        const int dx = random_in(&seed, -600, 700), dy = random_in(&seed, -600, 700);
        const int w = random_in(&seed, -5, 1100), h = random_in(&seed, -5, 1100);
        masked_blit(src, want, sx, sy, dx, dy, w, h);
        masked_copy(src, got, sx, sy, dx, dy, w, h);
        ASSERT_TRUE(same_pixels(want, got)) << "round " << round << ": " << sx << "," << sy
                                            << " -> " << dx << "," << dy << " " << w << "x" << h;
    }
    destroy_bitmap(src);
    destroy_bitmap(want);
    destroy_bitmap(got);
}

TEST_F(MaskedCopy, SubBitmapsTakeAllegrosPath) {
    uint32_t seed = 7;
    BITMAP* src = make(64, 64);
    fill_noise(src, &seed);
    BITMAP* want = make(100, 100);
    BITMAP* got = make(100, 100);
    BITMAP* want_part = create_sub_bitmap(want, 10, 20, 50, 50);
    BITMAP* got_part = create_sub_bitmap(got, 10, 20, 50, 50);
    // Two columns fall off the left edge, so part columns 0 to 49 take source columns 5 to 54.
    masked_blit(src, want_part, 3, 4, -2, 5, 60, 60);
    masked_copy(src, got_part, 3, 4, -2, 5, 60, 60);
    // Comparing the parents also catches pixels written outside the part.
    EXPECT_TRUE(same_pixels(want, got));
    destroy_bitmap(want_part);
    destroy_bitmap(got_part);
    destroy_bitmap(src);
    destroy_bitmap(want);
    destroy_bitmap(got);
}

}  // namespace
