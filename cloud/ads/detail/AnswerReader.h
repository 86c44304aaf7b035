// Readers of the ad server's answers, kept apart from the transport so that the
// fuzz targets drive them directly. Each rejects bad input with a util::JSON or
// qvs::Exception and never reads past the text.
#pragma once

#include <map>
#include <string>

namespace qvs {
namespace ads {
namespace detail {

using AdMap = std::map<std::string, std::string>;

// The ad answer: status 200 and a JSON object, flattened (strings keep their
// text, other members become compact JSON). Throws qvs::Exception "Failed to
// request ad: <body>" with the status as code, or the JSON exception.
AdMap readAdAnswer(int status, const std::string& body);

// The "unseenAds" count of a tracking answer; -1 for "OK", for none and for a
// body that is not a JSON object. Sets *noJson when the body could not be read.
int readTrackingUnseenAds(const std::string& body, bool* noJson);

// The other network's name from the ad map's "sdkConfig" (an array whose first
// element is an object with a string "sdk"); "" without one. Throws the JSON
// exception for a malformed member.
std::string readConfigSdkName(const AdMap& ad);

// The ad map member as a number (toInt); fallback when absent.
int readNumber(const AdMap& ad, const std::string& key, int fallback);

}  // namespace detail
}  // namespace ads
}  // namespace qvs
