// The language rules of the platform queries, apart from where the facts come from.
#pragma once

#include <string>

namespace qvs {
namespace detail {

// A language tag ("pt-BR", "zh-Hant-HK") as a cloud code, by the system version.
std::string cloudLanguage(const std::string& tag, const std::string& systemVersion);
// "pt_BR" -> "pt", "zh_CN" -> "zh-Hans", "zh_TW" -> "zh-Hant"; others unchanged.
std::string folderLanguage(const std::string& code);

}  // namespace detail
}  // namespace qvs
