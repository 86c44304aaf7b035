// cloudsim's rich-media pages: what web ads load by URL, with the server's URL
// put in where a page links back to it.
#include <cloudsim/AdsService.h>

#include <cloudsim/Server.h>

namespace cloudsim {

namespace {

// Shared by setPage and pageUrl, so that routes and URLs agree. The page texts below spell the
// same path out after $BASE and have to be changed along with it.
const char* const PAGES = "/ads/pages/";

// Tracks its impression when loaded, a click and the store page from its
// button, and closes itself after its video.
const char* const WEXEL_PAGE = R"page(<!DOCTYPE html>
<html><head><meta name="viewport" content="width=device-width, user-scalable=no" /><title>Rich-media ad</title>
<script type="text/javascript">
Wexel.Platform.WebView.onVisibilityChanged = function (visible) {
  if (visible) { Wexel.Zarvent.Ads.trackImpression("X"); }
};
function buy() {
  Wexel.Zarvent.Ads.trackClick("buy");
  Wexel.Zarvent.Ads.openAppStore("555");
}
function watch() {
  Wexel.Zarvent.Ads.playVideo("$BASE/ads/content?name=clip", "v1", "$BASE/ads/pages/landing.html", "watch");
}
</script></head>
<body><div id="ad"><img src="$BASE/ads/pages/banner.png" width="300" height="250" />
<button onclick="buy()">Get it</button><button onclick="watch()">Watch</button>
<a href="$BASE/ads/pages/landing.html">More</a>
<button onclick="Wexel.Zarvent.Ads.close()">Close</button></div></body></html>
)page";

// Loads the container through its own script tag, expands into a second part.
const char* const MRAID_PAGE = R"page(<!DOCTYPE html>
<html><head><meta name="viewport" content="width=device-width, user-scalable=no" />
<script src="mraid.js"></script>
<script type="text/javascript">
function start() {
  mraid.addEventListener("viewableChange", function (viewable) {
    document.getElementById("state").textContent = viewable ? "seen" : "unseen";
  });
}
if (mraid.getState() === "loading") { mraid.addEventListener("ready", start); } else { start(); }
function grow() { mraid.expand("$BASE/ads/pages/mraid-expanded.html"); }
function shift() {
  mraid.setResizeProperties({width: 320, height: 100, offsetX: 0, offsetY: 0,
                             customClosePosition: "top-left", allowOffscreen: false});
  mraid.resize();
}
</script></head>
<body><div id="state">unseen</div><button onclick="grow()">Expand</button>
<button onclick="shift()">Resize</button>
<button onclick="mraid.open('$BASE/ads/pages/landing.html')">Open</button></body></html>
)page";

// The second part that MRAID_PAGE opens with mraid.expand; it loads the container script itself,
// being a document of its own.
const char* const MRAID_EXPANDED_PAGE = R"page(<!DOCTYPE html>
<html><head><script src="mraid.js"></script></head>
<body><div>Expanded</div><button onclick="mraid.close()">Back</button></body></html>
)page";

// The link target of both ad pages. It contains no $BASE, so it is served as written.
const char* const LANDING_PAGE = "<!DOCTYPE html><html><body><h1>Landing</h1></body></html>\n";

// A 2 x 2 orange image.
const char BANNER_PNG[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00\x02\x08\x02"
    "\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xdf\xc0\x00\x44\x0c\x10\x0a"
    "\x00\x2d\xee\x05\xfd\x8b\x3f\x6e\x84\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";

}  // namespace

// Replaces each marker from left to right: "$BASE/a $BASE/b" with base "B" becomes "B/a B/b".
std::string AdsService::withBase(std::string text, const std::string& base) {
    static const std::string marker = "$BASE";
    // The search goes on behind the inserted text, so a base that itself contained the marker
    // could not loop forever.
    for (size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + base.size()))
        text.replace(at, marker.size(), base);
    return text;
}

// Called by the constructor, so these pages exist before a caller can replace one with setPage.
void AdsService::routePages() {
    setPage("wexel.html", "text/html", WEXEL_PAGE);
    setPage("mraid.html", "text/html", MRAID_PAGE);
    setPage("mraid-expanded.html", "text/html", MRAID_EXPANDED_PAGE);
    setPage("landing.html", "text/html", LANDING_PAGE);
    // The length is given explicitly because the image contains zero bytes: taken as a C string it
    // would end after the 8 signature bytes. The 1 subtracted is the literal's terminating zero.
    setPage("banner.png", "image/png", std::string(BANNER_PNG, sizeof BANNER_PNG - 1));
}

// The content type decides about the marker: "text/html" bodies get the URL put in, "image/png"
// bodies go out byte for byte.
void AdsService::setPage(const std::string& name, const std::string& contentType, const std::string& body) {
    const bool text = contentType.compare(0, 5, "text/") == 0;
    // The body is captured by value, and the server's URL is asked for at each request, so a page
    // may be set before the URL is known.
    server_.route("GET", PAGES + name, [this, contentType, body, text](Exchange& x) {
        x.contentType = contentType;
        x.responseBody = text ? withBase(body, server_.url()) : body;
    });
}

// Unlike the page handlers, this fixes the URL at the moment of the call.
std::string AdsService::pageUrl(const std::string& name) const { return server_.url() + PAGES + name; }

}  // namespace cloudsim
