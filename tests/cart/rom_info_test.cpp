/*
 * Checks how the header near the end of a ROM image is turned into three lines of text and shown
 * in an alert. image_with_header() builds an image with known header fields, install_rom() makes
 * it the current one, and the table holds the lines expected from it. One test formats every table
 * entry, and the other opens the box for the first entry and checks the same strings there.
 */
#include "cart/rom_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "alert_checks.h"
#include "gui_spies.h"
#include "test_machine.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t HEADER_SIZE = 0x220;  // the header ends the image

struct Header {
    std::string title;  // 16 bytes
    uint8_t maker_high, maker_low;
    std::string game_id;  // 4 bytes
    uint8_t version;
};

// An image whose other bytes are letters, so a read outside the header's
// fields shows up in the lines.
Bytes image_with_header(size_t size, const Header& h) {
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) image[i] = uint8_t('a' + i % 26);
    // The header starts 0x220 bytes before the end: at 0x1E0 in a 1024-byte image and at 0x7FDE0
    // in a 512 KB one. A size below HEADER_SIZE would wrap around, so callers must pass at least
    // that much.
    size_t at = size - HEADER_SIZE;
    for (size_t i = 0; i < 16; ++i) image[at + i] = uint8_t(h.title[i]);
    for (size_t i = 16; i < 0x19; ++i) image[at + i] = 'X';  // not part of the box
    image[at + 0x19] = h.maker_high;
    image[at + 0x1A] = h.maker_low;
    for (size_t i = 0; i < 4; ++i) image[at + 0x1B + i] = uint8_t(h.game_id[i]);
    image[at + 0x1F] = h.version;
    return image;
}

// Title bytes outside the printable range are expected as blanks, so 0x1F, 0x7F, 0x80 and 0xFF
// vanish while "~" stays. The maker bytes form one unpadded hex number: 0x00, 0x01 gives 0x1 and
// 0x12, 0x00 gives 0x1200. A zero inside the game ID also cuts off the version text after it.
struct Case {
    const char* name;
    size_t rom_size;
    Header header;
    const char* title;
    const char* maker;
    const char* game;  // up to the first zero byte, as the box shows it
};

using namespace std::string_literals;

// clang-format off
const Case cases[] = {
    {"printable title", 1024, {"VIRTUAL BOY GAME", 0x30, 0x31, "VTBE", 0x00},
     "Title: VIRTUAL BOY GAME", "Manufacturer: 0x3031", "Game ID: VTBE Version: 0x0"},
    {"zero padding", 1024, {"MARIO\0\0\0\0\0\0\0\0\0\0\0"s, 0x00, 0x01, "VMAJ", 0x81},
     "Title: MARIO           ", "Manufacturer: 0x1", "Game ID: VMAJ Version: 0x81"},
    {"0xFF padding and control bytes", 1024,
     {"\x1F" "A\x7F" "B\x80\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF~"s, 0xFF, 0xFF, "0123", 0xFF},
     "Title:  A B           ~", "Manufacturer: 0xffff", "Game ID: 0123 Version: 0xff"},
    {"zero inside the game id", 1024, {"TITLE WITH ZERO.", 0x12, 0x00, "AB\0D"s, 0x01},
     "Title: TITLE WITH ZERO.", "Manufacturer: 0x1200", "Game ID: AB"},
    {"512 KB image", 0x80000, {"END OF 512K ROM!", 0xAB, 0xCD, "V5KE", 0x10},
     "Title: END OF 512K ROM!", "Manufacturer: 0xabcd", "Game ID: V5KE Version: 0x10"},
};
// clang-format on

TEST(RomInfoTest, LinesShowTheHeaderFields) {
    for (const Case& c : cases) {
        // image_with_header() copies exactly 16 and 4 characters, so a miscounted literal in the
        // table has to stop the test before the copy.
        ASSERT_EQ(c.header.title.size(), 16u) << c.name;
        ASSERT_EQ(c.header.game_id.size(), 4u) << c.name;
        install_rom(image_with_header(c.rom_size, c.header));
        char title[ROM_INFO_LINE_SIZE], maker[ROM_INFO_LINE_SIZE], game[ROM_INFO_LINE_SIZE];
        format_rom_info(title, maker, game);
        EXPECT_STREQ(title, c.title) << c.name;
        EXPECT_STREQ(maker, c.maker) << c.name;
        EXPECT_STREQ(game, c.game) << c.name;
    }
}

TEST(RomInfoTest, BoxShowsTheThreeLinesWithOneButton) {
    install_rom(image_with_header(1024, cases[0].header));
    // The spies are set up before the box opens, so the alert can be checked afterwards.
    GuiSpies spies;
    int result = show_rom_info();

    EXPECT_EQ(result, 1);  // the alert's answer, which the menu takes as D_CLOSE
    expect_ok_alert(cases[0].title, cases[0].maker, cases[0].game);
}

}  // namespace
