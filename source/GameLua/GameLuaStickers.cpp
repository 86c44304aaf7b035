// Cross-promotion stickers: an image from the user's data folder, else
// downloaded by the asset service, made into a sheet of one sprite that the
// scripts draw by its name. Main thread only.
#include <GameLua/GameLua.h>

#include <exception>
#include <map>
#include <vector>

#include <GameLua/detail/StickerSheet.h>
#include <game/Resources.h>
#include <io/IOException.h>
#include <io/InputStream.h>
#include <io/VirtualFileSystem.h>
#include <lang/Log.h>

namespace {

const char* const SOURCE = "source/GameLua";

}  // namespace

// The prefix and a sticker's name form the sprite sheet's name, and the extension added to that
// forms the file name: "a" gives "xpromo_arrowa" and "xpromo_arrowa.png".
const std::string& GameLua::stickerSpritePrefix() {
    static const std::string prefix = "xpromo_arrow";
    return prefix;
}

const std::string& GameLua::stickerFileExtension() {
    static const std::string extension = ".png";
    return extension;
}

std::string GameLua::xpromo_getStickerSpriteName(const std::string& name) { return stickerSpritePrefix() + name; }

bool GameLua::xpromo_isStickerLoaded(const std::string& name) {
    return resources->getSpriteSheet(stickerSpritePrefix() + name) != nullptr;
}

// One state covers all stickers, so this does not tell which one is being downloaded.
bool GameLua::xpromo_isStickerBeingLoaded() { return stickerState == 1; }

void GameLua::xpromoLoadSticker(const std::string& name) {
    // A request made during a download is dropped, not queued, even for another name; the script
    // has to ask again.
    if (stickerState == 1) return;
    const std::string spriteName = stickerSpritePrefix() + name;
    if (resources->getSpriteSheet(spriteName)) return;
    const std::string fileName = spriteName + stickerFileExtension();
    // Created on first use and then kept, so the identity passed is that of the account present at
    // that moment, or null without one.
    if (!stickerAssets)
        stickerAssets = services::current().makeStickerAssets(wexelAccount ? wexelAccount->getIdentity() : nullptr);

    // An empty path means there is no local file. An exception while reading an existing one is
    // logged and falls through to the download.
    if (!stickerAssets->getAssetPath(fileName).empty()) {
        try {
            lang::Ptr<io::InputStream> in = io::VirtualFileSystem::openInputStream(
                stickerAssets->getAssetPath(fileName), io::VirtualFileSystem::SCHEME_APPDATA);
            xpromoCreateSpriteFromImage(in, spriteName);
            return;
        } catch (const std::exception&) {
            lang::log::log("Xpromo", SOURCE, "xpromoLoadSticker", __LINE__, lang::log::ERROR,
                           "Unable to load the file.");
        }
    }

    // Set before load is called, so that a callback run from within load would still leave the
    // state at 0 afterwards.
    stickerState = 1;
    lang::log::log("Xpromo", SOURCE, "xpromoLoadSticker", __LINE__, lang::log::ERROR,
                   "Downloading sticker from server...");
    // The callbacks hold this plain pointer, so the game has to outlive a pending download.
    GameLua* game = this;
    stickerAssets->load(
        {fileName},
        [game, fileName, spriteName](const std::map<std::string, std::string>& paths) {
            // Exceptions are caught inside the callback so that the state reset after the block is
            // always reached; a state stuck at 1 would make every later request return at once.
            try {
                // An answer without the file ends the download like a failed read.
                if (paths.find(fileName) == paths.end()) throw io::IOException("missing from the answer");
                lang::Ptr<io::InputStream> in = io::VirtualFileSystem::openInputStream(
                    game->stickerAssets->getAssetPath(fileName), io::VirtualFileSystem::SCHEME_APPDATA);
                game->xpromoCreateSpriteFromImage(in, spriteName);
            } catch (const std::exception&) {
                lang::log::log("Xpromo", SOURCE, "operator()", __LINE__, lang::log::ERROR, "Unable to load the file.");
            }
            game->stickerState = 0;
        },
        [game, name](const std::vector<std::string>&, const std::vector<std::string>&, qvs::Assets::ErrorCode code,
                     const std::string& message) {
            lang::log::log("XPromo", SOURCE, "operator()", __LINE__, lang::log::ERROR,
                           "Unable to download xpromo graphics (profile = %s, status = %d, message = %s).",
                           name.c_str(), static_cast<int>(code), message.c_str());
            // A failed download also frees the state, so a later call can try again.
            game->stickerState = 0;
        });
}

// Returns false for a null or empty stream and for an IOException. Other exceptions pass through
// to the callers, which both catch std::exception.
bool GameLua::xpromoCreateSpriteFromImage(const lang::Ptr<io::InputStream>& stream, const std::string& spriteName) {
    if (!stream || stream->available() < 1) return false;
    try {
        gamelua::detail::makeStickerSheet(*context, *resources, *stream, spriteName,
                                          spriteName + stickerFileExtension());
        return true;
    } catch (const io::IOException&) {
        lang::log::log("XPromo", SOURCE, "xpromoCreateSpriteFromImage", __LINE__, lang::log::ERROR,
                       "Creating sprite '%s' from stream failed!", spriteName.c_str());
        return false;
    }
}
