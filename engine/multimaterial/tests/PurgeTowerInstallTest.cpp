/*
 * Installs the purge tower factory, builds towers for several plate indices with the flag on and
 * off, and compares each position with the x and y lists, whose entries are paired by plate index.
 */
#include "engine/multimaterial/PurgeTowerInstall.hpp"
#include "engine/multimaterial/tests/TowerTestTags.hpp"
#include "engine/print/Print.hpp"
#include "engine/print/PurgeTower.hpp"

#include <gtest/gtest.h>

namespace Plyvex {
namespace {

TEST(PurgeTowerInstall, EachTowerStandsWhereItsPlatePutsIt) {
    Print print;
    print.config().wipe_tower_x.values = {15, 120};
    print.config().wipe_tower_y.values = {220, 40};
    install_purge_towers(&tower_test_plain_tag);
    struct Case {
        int32_t plate;
        std::pair<float, float> position;
    };
    // A plate past the lists, or no plate at all, takes the first entry.
    for (const Case& c : {Case{0, {15.f, 220.f}}, Case{1, {120.f, 40.f}}, Case{4, {15.f, 220.f}},
                          Case{-1, {15.f, 220.f}}})
        for (const bool mirel : {true, false}) {
            print.set_plate_index(c.plate);
            const std::unique_ptr<PurgeTower> tower = make_purge_tower(print, mirel, 0, 1.f);
            EXPECT_EQ(tower->position(), c.position) << "plate " << c.plate << " mirel " << mirel;
        }
    // The factory and the tag source are set through free functions and would outlast this test,
    // so both are cleared for the tests that run after it.
    set_purge_tower_factory(nullptr);
    set_tower_tag_source(nullptr);
}

} // namespace
} // namespace Plyvex
