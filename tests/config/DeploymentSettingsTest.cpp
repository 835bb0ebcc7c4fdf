// Deployment settings: defaults, then the settings file, then the environment.
#include "config/DeploymentSettings.h"

#include <gtest/gtest.h>

#include "config/MyGameType.h"
#include "config/StaticStrings.h"
#include "base/Log.h"

namespace ludo {
namespace {

// Checks how settings text and environment pairs combine into one DeploymentSettings value, how
// apply carries such a value into the static strings, and how game modes and types convert to text
// and back. Both sources reach load as arguments, so a case spells out its whole input.
// StaticStrings is shared by the whole process, so the case that changes it also has to put it
// back.
static_assert(StaticStrings::bidValues.size() == 8 && StaticStrings::bidValuesStrings.size() == 8,
              "the table selector walks eight fees");

TEST(DeploymentSettings, FileThenEnvironmentOverrideDefaults) {
    auto s = DeploymentSettings::load(
        R"({"titleId": "T2", "serviceAddress": "10.0.0.1:9", "addCoinsKey": 5})",
        {{"LUDO_SERVER", "127.0.0.1:8000"}});
    EXPECT_EQ(s.titleId, "T2");
    EXPECT_EQ(s.serviceAddress, "127.0.0.1:8000");            // environment wins over the file
    EXPECT_EQ(s.addCoinsKey, "Trick:GiveGold");              // wrong type in the file is ignored
    EXPECT_EQ(s.androidPackageName, DeploymentSettings::defaults().androidPackageName);
}

TEST(DeploymentSettings, DamagedFileGivesDefaultsAndOneLogLine) {
    LogCapture cap;
    auto s = DeploymentSettings::load(std::string("{not json"), {});
    EXPECT_EQ(s.titleId, DeploymentSettings::defaults().titleId);
    EXPECT_EQ(cap.lines().size(), 1u);
}

TEST(DeploymentSettings, ApplyFillsStaticStrings) {
    // This is a fresh load without file or environment, not a snapshot of StaticStrings, so
    // applying it at the end leaves the defaults in place.
    auto saved = DeploymentSettings::load(std::nullopt, {});
    StaticStrings::apply(DeploymentSettings::load(std::nullopt, {{"LUDO_ADD_COINS_KEY", "Other"}}));
    // EXPECT rather than ASSERT: a mismatch must not skip the apply that restores the strings.
    EXPECT_EQ(StaticStrings::addCoinsHackString, "Other");
    StaticStrings::apply(saved);
    EXPECT_EQ(StaticStrings::addCoinsHackString, "Trick:GiveGold");
}

TEST(MyGameType, NamesRoundTripAndKeepTheirValues) {
    EXPECT_EQ(static_cast<int>(MyGameType::Private), 2);
    EXPECT_EQ(static_cast<int>(MyGameMode::Quick), 2);
    for (auto m : {MyGameMode::Classic, MyGameMode::Master, MyGameMode::Quick})
        EXPECT_EQ(parseGameMode(toString(m)), m);
    for (auto t : {MyGameType::TwoPlayer, MyGameType::FourPlayer, MyGameType::Private})
        EXPECT_EQ(parseGameType(toString(t)), t);
    // Names match by exact case.
    EXPECT_FALSE(parseGameMode("classic").has_value());
}

}  // namespace
}  // namespace ludo
