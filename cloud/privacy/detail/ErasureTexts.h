// The erasure alert's texts: one JSON file per locale tag in the bundle folder
// "dorvex-l10n/erasure" ({"title", "body", "buttonCancel"}, the title a pattern
// with {0} for the date), English built in.
#pragma once

#include <string>
#include <vector>

namespace qvs {
namespace detail {

constexpr const char* ERASURE_TEXTS_FOLDER = "dorvex-l10n/erasure";

struct ErasureTexts {
    std::string title;
    std::string body;
    std::string cancelButton;
};

// The built-in English texts.
ErasureTexts englishErasureTexts();

// The file names in the folder, read once per process on first need (any
// thread); names read before a failure are kept.
const std::vector<std::string>& availableErasureLocales();

// candidate with "_" turned to "-", shortened at its last "-" until it names an
// available locale; "" when none does.
std::string resolveErasureLocale(const std::string& candidate, const std::vector<std::string>& available);

// Strict reading of a texts file: throws std::exception when it is not a JSON
// object with the three string members.
ErasureTexts parseErasureTexts(const std::string& text);

// The texts of a resolved locale; English for "" or for any failure.
ErasureTexts loadErasureTexts(const std::string& locale);

}  // namespace detail
}  // namespace qvs
