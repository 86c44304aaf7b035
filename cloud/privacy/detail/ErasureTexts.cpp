/*
 * Chooses and reads the erasure alert's texts. resolveErasureLocale matches a wanted locale
 * against the bundle's file names, and the tag it returns is the file name that loadErasureTexts
 * opens. An empty tag, or a file that cannot be opened or read, leads to the built-in English
 * texts.
 */
#include <privacy/detail/ErasureTexts.h>

#include <algorithm>
#include <exception>
#include <mutex>

#include <io/BundleFileSystem.h>
#include <io/DirEntry.h>
#include <util/JSON.h>

namespace qvs {
namespace detail {

ErasureTexts englishErasureTexts() {
    return {"Your purchases, game progress, and personal data will be erased on {0}",
            "To continue playing, you can cancel the erasure.", "Cancel Erasure"};
}

const std::vector<std::string>& availableErasureLocales() {
    static std::once_flag once;
    static std::vector<std::string>* list = new std::vector<std::string>();  // lives until exit
    // The exception is caught inside the lambda because one that left it would keep the flag
    // unset: the next call would enumerate again and append names a second time.
    std::call_once(once, [] {
        try {
            for (const io::DirEntry& e : io::BundleFileSystem::enumerate(ERASURE_TEXTS_FOLDER, "*",
                                                                        io::DirEntry::TYPE_FILE, false))
                list->push_back(e.path);
        } catch (const std::exception&) {
            // No folder (or an unreadable one): no localised texts.
        }
    });
    return *list;
}

std::string resolveErasureLocale(const std::string& candidate, const std::vector<std::string>& available) {
    std::string tag = candidate;
    std::replace(tag.begin(), tag.end(), '_', '-');
    for (;;) {
        // The match is exact and case-sensitive. With only "zh" available, "zh_Hant_TW" is tried
        // as "zh-Hant-TW", "zh-Hant" and "zh"; each round shortens the tag, so the loop ends.
        if (std::find(available.begin(), available.end(), tag) != available.end()) return tag;
        const size_t dash = tag.rfind('-');
        if (dash == std::string::npos) return "";
        tag.resize(dash);
    }
}

ErasureTexts parseErasureTexts(const std::string& text) {
    const util::JSON file = util::JSON::parse(text);
    return {file.getString("title"), file.getString("body"), file.getString("buttonCancel")};
}

ErasureTexts loadErasureTexts(const std::string& locale) {
    if (locale.empty()) return englishErasureTexts();
    try {
        lang::Ptr<io::InputStream> in =
            io::BundleFileSystem::openInputStream(std::string(ERASURE_TEXTS_FOLDER) + "/" + locale);
        const util::JSON file = util::JSON::parse(*in);
        return {file.getString("title"), file.getString("body"), file.getString("buttonCancel")};
    } catch (const std::exception&) {
        return englishErasureTexts();
    }
}

}  // namespace detail
}  // namespace qvs
