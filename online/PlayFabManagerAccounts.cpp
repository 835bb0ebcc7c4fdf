// Accounts: guest, e-mail and social login, registration, password recovery and the data of a
// first login to this title.
#include "online/PlayFabManager.h"

#include <sodium.h>

#include <cstdio>

#include "config/GameManager.h"
#include "config/StaticStrings.h"
#include "online/OnlinePorts.h"
#include "online/ProtectedSecret.h"
#include "online/RegistrationCheck.h"
#include "online/RememberedCredentials.h"
#include "base/Log.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Image.h"
#include "platform/engine/InputField.h"
#include "platform/engine/Text.h"

namespace ludo {

namespace {

// Signs the player in as a guest, by e-mail or through a social account, and also registers, links
// and recovers accounts. A login sends one asynchronous backend request; its success callback
// calls afterLogin first, because later steps read PlayFabId, then updates the player's record and
// ends by asking for the Photon token. A new account gets the initial data at once, while an
// existing one goes through CheckIfFirstTitleLogin. Callbacks that touch the manager hold a self()
// handle and test it, since a reply can come after the manager is gone.
constexpr const char* UniqueIdentifierKey = "unique_identifier";
// The same key serves as a preference on the device and as a field of the player's record. On
// other devices opponentRecordArrived reads that field to decide whether an opponent must have a
// stored name.
constexpr const char* LoggedTypeKey = "LoggedType";

// A random (version 4) globally unique identifier in its 36-character text form.
std::string newGuid() {
    unsigned char b[16];
    // sodium_init returns a negative number only on failure and 1 when the library is already set
    // up, so repeated calls take the normal path. It has to succeed before randombytes_buf is
    // used; otherwise the engine's generator fills the bytes.
    if (sodium_init() < 0) {
        for (auto& byte : b) byte = static_cast<unsigned char>(Device::current().engine().random().rangeInclusive(0, 255));
    } else {
        randombytes_buf(b, sizeof b);
    }
    // The high half of byte 6 holds the version, here 4, and the low half stays random: 0xAB
    // becomes 0x0B and then 0x4B.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 are fixed to binary 10, which marks the variant: 0xC5 becomes
    // 0x05 and then 0x85. The fourth group therefore starts with 8, 9, a or b.
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    // 16 bytes give 32 hexadecimal digits; 4 hyphens and the closing zero bring that to exactly
    // 37.
    char text[37];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                  b[15]);
    return text;
}

std::string details(const ServiceError& error) { return std::string(errorCodeName(error.code)); }

}  // namespace

// --- guest login ------------------------------------------------------------------------------

void PlayFabManager::Login() {
    PreferenceStore& prefs = device().preferences();
    // This identifier is what ties the device to its guest account. A new one is drawn only when
    // none is stored; losing or changing the stored value means logging in as somebody else.
    std::string customId = prefs.getString(UniqueIdentifierKey);
    if (customId.empty()) {
        customId = newGuid();
        // Stored before the request goes out, so another attempt after a failed login sends the
        // same identifier instead of drawing a second one.
        prefs.setString(UniqueIdentifierKey, customId);
    }
    IBackend* b = backend();
    if (!b) return;
    auto me = self();
    b->loginWithCustomId(
        customId, true,
        [me](const LoginResult& result) {
            if (!me) return;
            me->afterLogin(result);
            UserDataChanges changes;
            if (result.newlyCreated) {
                log("(new account)");
                // The initial data is sent before the changes gathered here, which go out further
                // down in a single update.
                me->setInitNewAccountData(false);
                Random& random = me->engine().random();
                std::string name = "Guest";
                // Adding the drawn number to '0' gives the character of that digit, so draws of 4,
                // 0, 7, 1, 8 and 2 make the name "Guest407182".
                for (int i = 0; i < 6; ++i) name += static_cast<char>('0' + random.rangeInclusive(0, 8));
                changes.emplace_back(std::string(MyPlayerData::PlayerName), name);
            } else {
                me->CheckIfFirstTitleLogin(result.accountId, false);
                log("(existing account)");
            }
            changes.emplace_back(LoggedTypeKey, "Guest");
            me->updateTitleDisplayName();
            GameManager::Instance().myPlayerData.UpdateUserData(changes);
            PreferenceStore& p = me->device().preferences();
            p.setString(LoggedTypeKey, "Guest");
            p.save();
            if (auto* signIn = OnlinePorts::current().signIn.get()) signIn->showLoadingCanvas();
            me->GetPhotonToken();
        },
        [me](const ServiceError& error) {
            log("Error logging in player with custom ID:\n" + error.message);
            if (me) me->showConnectionLost();
        });
}

// Must run first in a login's success callback: updateTitleDisplayName and the record requests
// take the account id from PlayFabId, which would otherwise still hold its earlier value.
void PlayFabManager::afterLogin(const LoginResult& result) {
    PlayFabId = _playfabUserId = result.accountId;
    log(PlayFabId);
}

void PlayFabManager::updateTitleDisplayName() {
    IBackend* b = backend();
    if (!b) return;
    // The account id itself is sent as the display name, not the name the player chose; that one
    // lives in the record under PlayerName. A failure is only logged and does not hold up the
    // login.
    b->updateDisplayName(
        PlayFabId, [](const std::string&) { log("Title Display name updated successfully"); },
        [](const ServiceError& error) {
            log("Title Display name updated error: " + std::string(errorCodeName(error.code)));
        });
}

void PlayFabManager::showConnectionLost() {
    if (auto* window = OnlinePorts::current().connectionLost.get()) window->showDialog();
}

// --- e-mail login and registration ------------------------------------------------------------

void PlayFabManager::LoginWithEmailAccount() {
    setShown(loginInvalidEmailorPassword, false);
    PreferenceStore& prefs = device().preferences();
    Credentials credentials;
    // Remembered credentials win over the form: the two input fields are read only when nothing
    // could be loaded. A missing field leaves its string empty.
    if (auto remembered = RememberedCredentials::load(prefs, RememberedCredentials::deviceSealer())) {
        credentials = std::move(*remembered);
    } else {
        if (loginEmail) credentials.email = loginEmail->text();
        if (loginPassword) credentials.password = loginPassword->text();
    }
    IBackend* b = backend();
    if (!b) return;
    auto me = self();
    b->loginWithEmail(
        credentials.email, credentials.password,
        [me, credentials](const LoginResult& result) {
            if (!me) return;
            me->afterLogin(result);
            setShown(me->loginCanvas, false);
            PreferenceStore& p = me->device().preferences();
            // Stored only after the service has accepted them, so a mistyped password is not
            // remembered. The callback works on its own copy, because the input fields may have
            // changed by the time the reply arrives.
            RememberedCredentials::store(p, RememberedCredentials::deviceSealer(), credentials);
            p.setString(LoggedTypeKey, "EmailAccount");
            p.save();
            if (result.newlyCreated) {
                log("(new account)");
                me->setInitNewAccountData(false);
            } else {
                me->CheckIfFirstTitleLogin(result.accountId, false);
                log("(existing account)");
            }
            if (IBackend* backend = me->backend()) {
                backend->getUserData(
                    me->PlayFabId,
                    [](const UserData& record) {
                        GameManager& gm = GameManager::Instance();
                        auto it = record.find(std::string(MyPlayerData::PlayerName));
                        // The name in the record wins over the local one. Only when the record has
                        // none is the local name written to it, so the two agree either way.
                        if (it != record.end()) {
                            gm.nameMy = it->second.value;
                        } else {
                            gm.myPlayerData.UpdateUserData({{std::string(MyPlayerData::PlayerName), gm.nameMy}});
                        }
                    },
                    [](const ServiceError& error) { log("Data updated error " + error.message); });
            }
            if (auto* signIn = OnlinePorts::current().signIn.get()) signIn->showLoadingCanvas();
            me->GetPhotonToken();
        },
        [me](const ServiceError& error) {
            if (me) setShown(me->loginInvalidEmailorPassword, true);
            log("Error logging in player with custom ID: " + error.message);
        });
}

void PlayFabManager::RegisterNewAccountWithID() {
    std::string email = regiterEmail ? regiterEmail->text() : std::string();
    std::string password = registerPassword ? registerPassword->text() : std::string();
    std::string nickname = registerNickname ? registerNickname->text() : std::string();
    if (registerInvalidInput) registerInvalidInput->gameObject().setActive(false);
    // Checked on the device before anything is sent. A form field that is not there counts as
    // empty text and goes through the same check.
    if (!isValidRegistration(email, password, nickname)) {
        if (registerInvalidInput) {
            registerInvalidInput->gameObject().setActive(true);
            registerInvalidInput->setText("Invalid input specified");
        }
        return;
    }
    IBackend* b = backend();
    if (!b) return;
    auto me = self();
    b->registerUser(
        email, password, "",
        [me, email, password, nickname](const LoginResult& result) {
            if (!me) return;
            me->afterLogin(result);
            setShown(me->registerCanvas, false);
            PreferenceStore& p = me->device().preferences();
            RememberedCredentials::store(p, RememberedCredentials::deviceSealer(), {email, password});
            p.setString(LoggedTypeKey, "EmailAccount");
            p.save();
            GameManager& gm = GameManager::Instance();
            gm.nameMy = nickname;
            // A registration always creates the account, so the initial data is written without
            // asking CheckIfFirstTitleLogin. The chosen nickname follows in the later update.
            me->setInitNewAccountData(false);
            me->updateTitleDisplayName();
            gm.myPlayerData.UpdateUserData(
                {{LoggedTypeKey, "EmailAccount"}, {std::string(MyPlayerData::PlayerName), nickname}});
            if (auto* signIn = OnlinePorts::current().signIn.get()) signIn->showLoadingCanvas();
            me->GetPhotonToken();
        },
        [me](const ServiceError& error) {
            if (me && me->registerInvalidInput) {
                me->registerInvalidInput->gameObject().setActive(true);
                // Here the player sees the service's own message, while input refused on the
                // device gets the fixed text above.
                me->registerInvalidInput->setText(error.message);
            }
            log("Error registering new account with email: " + error.message + "\n" + details(error));
        });
}

void PlayFabManager::resetPassword() {
    if (resetPasswordInformationText) resetPasswordInformationText->gameObject().setActive(false);
    IBackend* b = backend();
    if (!b) return;
    std::string email = resetPasswordEmail ? resetPasswordEmail->text() : std::string();
    auto me = self();
    // Both callbacks share this helper, each with its own copy. It tests the manager and the text
    // field at the time of the reply, as either may be missing by then.
    auto show = [me](const char* text) {
        if (!me || !me->resetPasswordInformationText) return;
        me->resetPasswordInformationText->gameObject().setActive(true);
        me->resetPasswordInformationText->setText(text);
    };
    b->sendAccountRecoveryEmail(
        email, [show] { show("Email sent to your address. Check your inbox"); },
        [show](const ServiceError&) { show("Account with specified email doesn't exist"); });
}

void PlayFabManager::redeemResetCode() {
    IBackend* b = backend();
    if (!b) return;
    std::string code = resetCode ? resetCode->text() : std::string();
    std::string password = resetNewPassword ? resetNewPassword->text() : std::string();
    auto me = self();
    // Takes a string rather than a plain character pointer because it also has to show the message
    // of a service error.
    auto show = [me](const std::string& text) {
        if (!me || !me->resetPasswordInformationText) return;
        me->resetPasswordInformationText->gameObject().setActive(true);
        me->resetPasswordInformationText->setText(text);
    };
    b->resetPassword(
        code, password,
        [me, show] {
            show("Password changed. Log in with the new password");
            // Cleared only on success; after a failure the typed password stays in the field, so
            // the player need only correct the code.
            if (me && me->resetNewPassword) me->resetNewPassword->setText("");
        },
        [show](const ServiceError& error) {
            // Two causes get a text that tells the player what is wrong with the code; any other
            // error shows the service's message.
            if (error.code == ErrorCode::TokenExpired) show("The code has expired. Ask for a new e-mail");
            else if (error.code == ErrorCode::TokenInvalid) show("The code is not valid");
            else show(error.message);
        });
}

// --- social login and link --------------------------------------------------------------------

void PlayFabManager::LoginWithFacebook() {
    IBackend* b = backend();
    if (!b) return;
    auto me = self();
    // The token is read from the member at the moment of the call, so it must have been set before
    // this method runs.
    b->loginWithSocial(
        socialAccessToken_, true,
        [me](const LoginResult& result) {
            if (!me) return;
            me->afterLogin(result);
            GameManager& gm = GameManager::Instance();
            if (result.newlyCreated) {
                log("(new account)");
                me->setInitNewAccountData(true);
                // "fb" stands in the place of a picture number. Other devices then load the
                // picture from PlayerAvatarUrl instead of taking one from their own table.
                gm.myPlayerData.UpdateUserData({{std::string(MyPlayerData::AvatarIndexKey), "fb"}});
            } else {
                me->CheckIfFirstTitleLogin(result.accountId, true);
                log("(existing account)");
            }
            me->updateTitleDisplayName();
            UserDataChanges changes{{LoggedTypeKey, "Facebook"}};
            // A new account has no stored name to respect, so the local one joins the update
            // below. For an existing account the record is fetched first and its name, if present,
            // replaces the local one.
            if (result.newlyCreated) {
                changes.emplace_back(std::string(MyPlayerData::PlayerName), gm.nameMy);
            } else if (IBackend* backend = me->backend()) {
                backend->getUserData(
                    me->PlayFabId,
                    [](const UserData& record) {
                        GameManager& g = GameManager::Instance();
                        auto it = record.find(std::string(MyPlayerData::PlayerName));
                        if (it == record.end()) {
                            g.myPlayerData.UpdateUserData({{std::string(MyPlayerData::PlayerName), g.nameMy},
                                                           {std::string(MyPlayerData::AvatarIndexKey), "fb"}});
                        } else {
                            g.nameMy = it->second.value;
                        }
                    },
                    [](const ServiceError& error) { log("Data updated error " + error.message); });
            }
            // Sent at each social login, for new and existing accounts alike, so the stored
            // address follows the one the device currently holds.
            changes.emplace_back("PlayerAvatarUrl", gm.avatarMyUrl);
            gm.myPlayerData.UpdateUserData(changes);
            me->GetPhotonToken();
        },
        [me](const ServiceError& error) {
            log("Error logging in player with custom ID: " + error.message + "\n" + details(error));
            if (me) me->showConnectionLost();
        });
}

void PlayFabManager::LinkFacebookAccount() {
    IBackend* b = backend();
    if (!b) return;
    auto me = self();
    b->linkSocialAccount(
        socialAccessToken_, true,
        [] {
            GameManager& gm = GameManager::Instance();
            // The sum is taken before the local record changes.
            auto balance = gm.myPlayerData.coinsFor("Link reward");
            // Without a balance nothing at all is written, not even the link fields, because the
            // update below carries a total that could not be worked out.
            if (!balance) return;
            // The record receives the new total, not the difference: with a balance of 1000 and a
            // reward of 500, the value written is "1500".
            int coins = *balance + StaticStrings::CoinsForLinkToFacebook;
            gm.myPlayerData.UpdateUserData({{LoggedTypeKey, "Facebook"},
                                            {"PlayerAvatarUrl", gm.avatarMyUrl},
                                            {std::string(MyPlayerData::PlayerName), gm.nameMy},
                                            {std::string(MyPlayerData::AvatarIndexKey), "fb"},
                                            {std::string(MyPlayerData::CoinsKey), std::to_string(coins)}});
            // The avatar and name objects belong to a screen that may not be showing, so each is
            // tested before its component is looked up.
            if (gm.myAvatarGameObject) {
                if (auto* image = gm.myAvatarGameObject->getComponent<Image>()) image->setPicture(gm.facebookAvatar);
            }
            if (gm.myNameGameObject) {
                if (auto* text = gm.myNameGameObject->getComponent<Text>()) text->setText(gm.nameMy);
            }
            setShown(gm.FacebookLinkButton, false);
        },
        [me](const ServiceError& error) {
            log("Error linking facebook account: " + error.message + "\n" + details(error));
            if (me) me->showConnectionLost();
        });
}

// --- first login and initial data -------------------------------------------------------------

void PlayFabManager::setInitNewAccountData(bool fb) {
    GameManager::Instance().myPlayerData.UpdateUserData(MyPlayerData::InitialUserData(fb));
}

// Decides by the presence of one marker field; its value does not matter. If the record cannot be
// read, nothing is written, so a failed request cannot put initial data over an existing record.
void PlayFabManager::CheckIfFirstTitleLogin(const std::string& id, bool fb) {
    IBackend* b = backend();
    if (!b) return;
    auto me = self();
    b->getUserData(
        id,
        [me, fb](const UserData& record) {
            if (record.count(std::string(MyPlayerData::TitleFirstLoginKey))) return;
            log("First login for this title. Set initial data");
            if (me) me->setInitNewAccountData(fb);
        },
        [](const ServiceError& error) { log("Data updated error " + error.message); });
}

}  // namespace ludo
