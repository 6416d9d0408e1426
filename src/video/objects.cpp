// Objects (the 8 x 8 characters of the object worlds) and the frame-buffer
// overlay that lays the game's own drawing over the eye images.
#include "video/objects.h"

#include "bus/memory_map.h"
#include "cpu/sign_extend.h"
#include "frontend/settings.h"
#include "video/backgrounds.h"
#include "video/masked_copy.h"

namespace {

constexpr uint32_t OBJECT_RECORDS = 0x3E000;
constexpr int OBJECT_COUNT = 1024;

constexpr uint32_t LEFT_BUFFERS = 0x00000;
constexpr uint32_t RIGHT_BUFFERS = 0x10000;
constexpr uint32_t BUFFER_PAIR_STEP = 0x8000;
constexpr int BUFFER_COLUMNS = 384;
constexpr int COLUMN_BYTES = 64;
constexpr int COLUMN_HALFWORDS = 32;

// One frame buffer over an image: non-zero pixels become colour + 1, and
// every halfword read is cleared, so the buffer shows in one frame only.
void lay_frame_buffer(uint32_t buffer, BITMAP* image) {
    uint8_t* base = vip_memory + buffer;
    // Halfword j of every column covers the same eight rows: walk them row
    // band by row band so the image is written line after line.
    for (int j = 0; j < COLUMN_HALFWORDS; j++) {
        unsigned char* rows[8];
        for (int k = 0; k < 8; k++) rows[k] = image->line[8 * j + k + IMAGE_MARGIN] + IMAGE_MARGIN;
        for (int x = 0; x < BUFFER_COLUMNS; x++) {
            uint8_t* p = base + COLUMN_BYTES * x + 2 * j;
            unsigned bits = read_le16(p);
            if (!bits) continue;
            p[0] = 0;
            p[1] = 0;
            // Branch-free: the pixels of a game's drawing are as mixed as noise.
            for (int k = 0; k < 8; k++, bits >>= 2) {
                const unsigned v = bits & 3;
                const unsigned keep = v ? 0u : 0xFFu;
                unsigned char* out = rows[k] + x;
                *out = static_cast<unsigned char>((*out & keep) | ((v + 1) & ~keep));
            }
        }
    }
}

}  // namespace

void decode_object(int n, ObjectEntry* objects) {
    n &= OBJECT_COUNT - 1;  // the number never reaches past the records or the array
    const uint8_t* r = vip_memory + OBJECT_RECORDS + 8 * n;
    ObjectEntry* entry = &objects[n];
    const uint16_t h1 = read_le16(r + 2), h3 = read_le16(r + 6);
    entry->JX = static_cast<int32_t>(sign_extend16(read_le16(r)));
    entry->JLON = (h1 >> 15) & 1;
    entry->JRON = (h1 >> 14) & 1;
    entry->JP = static_cast<int32_t>(sign_extend14(h1 & 0x3FFF));
    entry->JY = static_cast<int32_t>(sign_extend16(read_le16(r + 4)));
    entry->hflip = (h3 >> 13) & 1;
    entry->vflip = (h3 >> 12) & 1;
    entry->chr = h3 & 0x7FF;
    entry->palette = static_cast<uint8_t>(h3 >> 14);
}

void decode_object_table() {
    for (int i = 0; i < OBJECT_COUNT; i++) decode_object(i, object_table);
}

void draw_object_world(BITMAP* target, int eye) {
    if (objects_dirty == 1) {
        decode_object_table();
        objects_dirty = 0;
    }
    const uint16_t* spt = memory_map.vip_regs.SPT;
    const int g = object_group & 3;
    const int last = spt[g] & 0x3FF;
    int first = 0;
    if (g >= 1 && (spt[g - 1] & 0x3FF) <= last) first = spt[g - 1] & 0x3FF;

    BITMAP* work = create_bitmap_ex(8, 8, 8);  // vip_draw_char writes bytes
    refresh_palette_maps(obj_palette_map, memory_map.vip_regs.JPLT, &obj_palette_dirty);
    if (work && (eye == EYE_NONE || eye == EYE_LEFT || eye == EYE_RIGHT)) {
        for (int i = last; i >= first; i--) {
            const ObjectEntry& o = object_table[i];
            int x;
            if (eye == EYE_RIGHT) {
                if (!o.JRON) continue;
                x = o.JX + o.JP;
            } else {
                if (!o.JLON) continue;
                x = eye == EYE_LEFT ? o.JX - o.JP : o.JX;
            }
            vip_draw_char(o.chr, work, o.hflip, o.vflip, obj_palette_map[o.palette & 3]);
            masked_copy(work, target, 0, 0, x + IMAGE_MARGIN, o.JY + IMAGE_MARGIN, 8, 8);
        }
    }
    if (work) destroy_bitmap(work);
    // Group 3 follows group 0.
    object_group = (g + 3) % 4;
}

void overlay_frame_buffers(int shown_fb) {
    if (!framebuffer_dirty) return;
    const uint32_t pair = (shown_fb & 1) ? BUFFER_PAIR_STEP : 0;
    lay_frame_buffer(LEFT_BUFFERS + pair, left_image);
    // Mode 0 shows one eye: the right buffers stay as the game left them.
    if (stereo_display_mode(settings.display_mode))
        lay_frame_buffer(RIGHT_BUFFERS + pair, right_image);
    framebuffer_dirty = 0;
}
