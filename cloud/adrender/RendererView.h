// The image ad view: downloads a banner's content file (an image or a sheet
// description) through a content cache of its own and hands the bytes, with a
// MIME type, to the placement's renderer; the game draws the result itself, so
// show and hide put nothing on screen. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <ads/View.h>
#include <lang/Link.h>
#include <lang/Ptr.h>

namespace qvs {

class ContentCache;

namespace core {
class AsyncServiceBase;
}

namespace ads {

class RendererView : public View {
public:
    using Renderer = std::function<bool(const std::string& placement, const std::string& mimeType,
                                        const std::vector<unsigned char>& data)>;
    // The limit of the view's own cache, in bytes.
    static constexpr size_t CACHE_BYTES = 5242880;

    // The cache downloads on service's task queue, into a folder named after the
    // placement. listener: not owned, outlives the view.
    RendererView(core::AsyncServiceBase& service, ViewListener* listener, Renderer renderer,
                 const std::string& placementName);
    // Waits for the cache's worker; a download still running reports nothing.
    ~RendererView() override;

    // Starts the download of the ad's "content"; an ad without one does nothing.
    void load(const AdMap& ad) override;
    bool isShown() const override { return false; }
    // Forgets readiness only; a running download goes on.
    void unload() override { ready_ = false; }
    bool isLoading() const override { return loading_; }
    bool isReady() const override { return ready_; }

    // "image/png", "image/jpg", "application/json" or "application/octet-stream"
    // for a file's extension (any letter case, without the ".").
    static std::string mimeTypeOf(const std::string& extension);

    // Makes the view factory build this view for renderer placements.
    static void registerMaker();

private:
    void onDownload(const std::string& url, bool success);
    void finish(int state);

    bool ready_ = false;
    bool loading_ = false;
    Renderer renderer_;
    std::string placementName_;
    std::string contentUrl_;
    lang::Ptr<lang::event::Link> downloadLink_;
    std::shared_ptr<ContentCache> cache_;
};

}  // namespace ads
}  // namespace qvs
