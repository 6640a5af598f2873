#include "engine/utils/TranslateFormat.hpp"
#include "engine/utils/TranslateText.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(TranslateFormat, FillsSlotsWithoutAFormatCall) {
    EXPECT_EQ(translate_format("%1% is near %2%, %1%", {"A", "B"}), "A is near B, A");
    EXPECT_EQ(translate_format("Plate %d: %s does not support filament %s", {"2", "Cool", "3"}),
              "Plate 2: Cool does not support filament 3");
    // A value is never read as a slot, a lone % stays.
    EXPECT_EQ(translate_format("%1% at 100%", {"%2%"}), "%2% at 100%");

    // A translation naming a slot that has no value falls back to the
    // original text; a translation with %n never reaches a format call.
    set_translation_callback([](const std::string& text) {
        return text == "%1% left" ? std::string("%1% %3% links %n") : "T:" + text;
    });
    EXPECT_EQ(translate_format("%1% left", {"A"}), "A left");
    EXPECT_EQ(translate_format("%1% right", {"A"}), "T:A right");
    set_translation_callback(nullptr);
    EXPECT_EQ(translate_format("%1% and %2%", {"A"}), "%1% and %2%");
}

} // namespace
} // namespace Plyvex
