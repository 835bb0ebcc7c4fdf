// Loading of the deployment settings from defaults, a settings file and the environment.
#include "config/DeploymentSettings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "config/StaticStrings.h"
#include "base/Log.h"

namespace ludo {
namespace {

// Builds a settings record in layers, each overwriting the one before: built-in defaults, string
// values from a JSON object, then non-empty environment variables. One table ties a JSON key and a
// variable name to a member, and both override steps loop over it. StaticStrings changes only when
// apply copies a record into it.
struct Key {
    const char* json;
    const char* env;
    std::string DeploymentSettings::*field;
};

const Key kKeys[] = {
    {"androidPackageName", "LUDO_ANDROID_PACKAGE", &DeploymentSettings::androidPackageName},
    {"titleId", "LUDO_TITLE_ID", &DeploymentSettings::titleId},
    {"serviceAddress", "LUDO_SERVER", &DeploymentSettings::serviceAddress},
    {"addCoinsKey", "LUDO_ADD_COINS_KEY", &DeploymentSettings::addCoinsKey},
};

// A file that cannot be opened gives nullopt, which load passes over silently; an empty file gives
// an empty string, which does not parse and is logged as damaged.
std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string settingsPath() {
    // A variable set to an empty string counts as unset, here and in the steps below.
    if (const char* p = std::getenv("LUDO_SETTINGS"); p && *p) return p;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/ludo/settings.json";
    if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.config/ludo/settings.json";
    return "settings.json";
}

}  // namespace

DeploymentSettings DeploymentSettings::defaults() {
    // Values are matched to members by position, so they must follow the declaration order; all
    // are strings, and a swap would still compile.
    return {"org.ludo.game", "LUDO1", "127.0.0.1:7780", "Trick:GiveGold"};
}

DeploymentSettings DeploymentSettings::load(const std::optional<std::string>& fileText,
                                            const std::map<std::string, std::string>& env) {
    DeploymentSettings s = defaults();
    if (fileText) {
        // The false turns exceptions off: bad text yields a discarded value, which is_object()
        // rejects just as it rejects a valid array.
        auto j = nlohmann::json::parse(*fileText, nullptr, false);
        if (!j.is_object()) {
            log("Settings file is damaged; using defaults");
        } else {
            for (const auto& k : kKeys) {
                auto it = j.find(k.json);
                // A value of another type, such as the number 7780, is skipped and the default
                // stays; an empty string does overwrite it, unlike an empty environment variable.
                if (it != j.end() && it->is_string()) s.*k.field = it->get<std::string>();
            }
        }
    }
    for (const auto& k : kKeys) {
        auto it = env.find(k.env);
        if (it != env.end() && !it->second.empty()) s.*k.field = it->second;
    }
    return s;
}

DeploymentSettings DeploymentSettings::loadFromSystem() {
    std::map<std::string, std::string> env;
    for (const auto& k : kKeys)
        if (const char* v = std::getenv(k.env)) env[k.env] = v;
    return load(readFile(settingsPath()), env);
}

void StaticStrings::apply(const DeploymentSettings& settings) {
    AndroidPackageName = settings.androidPackageName;
    PlayFabTitleID = settings.titleId;
    ServiceAddress = settings.serviceAddress;
    addCoinsHackString = settings.addCoinsKey;
}

}  // namespace ludo
