// Field-by-field comparison of two Settings records for the front end's
// tests, so a mismatch names the field and the case it came from.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "frontend/settings.h"

inline void expect_same_settings(const Settings& got, const Settings& want,
                                 const std::string& label) {
    for (int i = 0; i < PAD_INPUT_COUNT; i++)
        EXPECT_EQ(got.key_map[i], want.key_map[i]) << label << " key " << i;
    EXPECT_EQ(got.frame_skip, want.frame_skip) << label;
    EXPECT_EQ(got.display_mode, want.display_mode) << label;
    EXPECT_EQ(got.display_swap, want.display_swap) << label;
    EXPECT_EQ(got.palette_mode, want.palette_mode) << label;
    EXPECT_EQ(got.debug_viewers, want.debug_viewers) << label;
    EXPECT_EQ(got.brightness, want.brightness) << label;
    EXPECT_EQ(got.screen_w, want.screen_w) << label;
    EXPECT_EQ(got.screen_h, want.screen_h) << label;
    EXPECT_EQ(got.brightness_hack, want.brightness_hack) << label;
    EXPECT_EQ(got.record_pcs, want.record_pcs) << label;
    EXPECT_EQ(got.gfx_card, want.gfx_card) << label;
}
