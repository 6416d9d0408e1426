// The check on the spied alert for the box the program shows its messages
// and its information in: one call, three lines (null where a line is
// missing, as the caller passes it), the one button "Ok!" and the keys 1
// and 0 every caller gives.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "gui_spies.h"

inline void expect_ok_alert(const char* s1, const char* s2, const char* s3,
                            const std::string& label = "") {
    EXPECT_EQ(alert_spy.calls, 1) << label;
    EXPECT_EQ(alert_spy.s1, text_or_null(s1)) << label;
    EXPECT_EQ(alert_spy.s2, text_or_null(s2)) << label;
    EXPECT_EQ(alert_spy.s3, text_or_null(s3)) << label;
    EXPECT_EQ(alert_spy.b1, "Ok!") << label;
    EXPECT_EQ(alert_spy.b2, "(null)") << label;
    EXPECT_EQ(alert_spy.c1, 1) << label;
    EXPECT_EQ(alert_spy.c2, 0) << label;
}
