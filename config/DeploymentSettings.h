// Deployment settings of the game: where its services are and how it is published. Defaults
// come from StaticStrings; a settings file and then environment variables override them.
//
//   settings file: $LUDO_SETTINGS, else $XDG_CONFIG_HOME/ludo/settings.json
//                  (~/.config/ludo/settings.json), a JSON object with any of the keys below
//   keys / environment variables:
//     "androidPackageName"  LUDO_ANDROID_PACKAGE   store package id used in share links
//     "titleId"             LUDO_TITLE_ID          backend title id
//     "serviceAddress"      LUDO_SERVER            host:port of ludo-server, or several nodes'
//                                                  comma-separated, tried in order
//     "addCoinsKey"         LUDO_ADD_COINS_KEY     hidden display-name value that grants coins
#pragma once

#include <map>
#include <optional>
#include <string>

namespace ludo {

struct DeploymentSettings {
    std::string androidPackageName;
    std::string titleId;
    std::string serviceAddress;
    std::string addCoinsKey;

    // The built-in defaults.
    static DeploymentSettings defaults();

    // Defaults, then the file (if present and valid; a damaged file is logged and skipped), then
    // the environment. `env` stands in for the process environment in tests.
    static DeploymentSettings load(const std::optional<std::string>& fileText,
                                   const std::map<std::string, std::string>& env);

    // Reads the settings file and the real environment.
    static DeploymentSettings loadFromSystem();
};

}  // namespace ludo
