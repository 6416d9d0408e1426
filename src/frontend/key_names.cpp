/*
 * Turns a stored key number into a three-character label by plain indexing: a string's position in
 * the table is its key number, so inserting or dropping one renames the keys after it.
 */
#include "frontend/key_names.h"

// clang-format off
// Indexed by the stored key number; one-character keys stand between blanks,
// "PD" marks the keypad. 70 and 71 are both the backslash key.
const char* const key_names[LEGACY_KEY_MAX] = {
    "   ",                                                          //   0
    " A ", " B ", " C ", " D ", " E ", " F ", " G ", " H ", " I ",  //   1
    " J ", " K ", " L ", " M ", " N ", " O ", " P ", " Q ", " R ",  //  10
    " S ", " T ", " U ", " V ", " W ", " X ", " Y ", " Z ",         //  19
    " 0 ", " 1 ", " 2 ", " 3 ", " 4 ", " 5 ", " 6 ", " 7 ", " 8 ",  //  27
    " 9 ",                                                          //  36
    "0PD", "1PD", "2PD", "3PD", "4PD", "5PD", "6PD", "7PD", "8PD",  //  37
    "9PD",                                                          //  46
    "F1 ", "F2 ", "F3 ", "F4 ", "F5 ", "F6 ", "F7 ", "F8 ", "F9 ",  //  47
    "F10", "F11", "F12",                                            //  56
    "ESC", " ~ ", " - ", " = ", "BKS", "TAB", " { ", " } ", "ENT",  //  59
    " : ", " \" ", " \\ ", " \\ ", " , ", " . ", " / ", "SPC",      //  68
    "INS", "DEL", "HOM", "END", "PGU", "PGD",                       //  76
    "LFT", "RHT", "UP ", "DWN",                                     //  82
    "SPD", " * ", "-PD", "+PD", "DLP", "EPD", "PRT", "PAU",         //  86
    "ABN", "YEN", "KAN", "CON", "NCO", " @ ", "CRC", ":2 ", "KJI",  //  94
    "LSH", "RSH", "LCT", "RCT", "ALT", "ALG", "LWN", "RWN", "MNU",  // 103
    "SCR", "NUM", "CAP",                                            // 112
};
// clang-format on

const char* key_name_of(int code) {
    // The number is signed, so both ends are checked before it indexes the table; LEGACY_KEY_MAX
    // itself is already one past the last entry.
    if (code < 0 || code >= LEGACY_KEY_MAX) return "???";
    // For example, 1 gives " A " and 27 gives " 0 ", while 0 passes the check and gives three
    // blanks. The result points to a string literal, so callers may keep it but must not write to
    // or free it.
    return key_names[code];
}
