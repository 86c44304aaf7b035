// cloudsim's video-ad content: VAST descriptions (inline ads and wrappers, with
// whatever tag URIs a test writes into them: chains, loops, macros), video files
// (small byte files, "video/mp4") and tracking pixels (a 1x1 GIF), each at a path
// of its own, answered to GET. Requests are in the server's journal; faults apply
// by path as everywhere.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace cloudsim {

class Server;

class VideoAdsService {
public:
    struct Inline {
        std::string mediaUrl;
        std::string type = "video/mp4";
        std::string delivery = "progressive";
        std::vector<std::string> impressions;
        std::vector<std::string> errors;
        std::string clickThrough;
        std::vector<std::string> clickTracking;
        std::vector<std::pair<std::string, std::string>> tracking;  // (event, URL)
    };
    struct Wrapper {
        std::string tagUri;
        std::vector<std::string> impressions;
        std::vector<std::string> errors;
        std::vector<std::pair<std::string, std::string>> tracking;
    };

    explicit VideoAdsService(Server& server);

    // Replaces whatever the path served before.
    void setDescription(const std::string& path, const std::string& xml);
    void setVideo(const std::string& path, size_t bytes);
    void addPixel(const std::string& path);

    static std::string inlineVast(const Inline& ad);
    static std::string wrapperVast(const Wrapper& ad);

private:
    Server& server_;
};

}  // namespace cloudsim
