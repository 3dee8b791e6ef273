/*
 * Checks that ChooserGlob makes patterns ignore case by turning each letter into a bracketed pair.
 */
#include "framework/gtk/chooser_patterns.h"

#include <gtest/gtest.h>

TEST(ChooserPatterns, MatchAsTheyDoOnTheSystemTheyWereWrittenFor) {
  // A plain glob "*.*" would miss names without a dot.
  EXPECT_EQ(fw::gtk::ChooserGlob("*.*"), "*");
  EXPECT_EQ(fw::gtk::ChooserGlob("*.TXT"), "*.[tT][xX][tT]");
  EXPECT_EQ(fw::gtk::ChooserGlob("run-?.c2"), "[rR][uU][nN]-?.[cC]2");
}
