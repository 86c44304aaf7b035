// The options of one assets service: how metadata is asked for, and whether the
// CDN is probed for byte ranges so that cut downloads can be resumed.
#pragma once

namespace qvs {
namespace assets {

struct AssetsOptions {
    int segmentBackend = 0;          // a qvs::Assets::SegmentBackend value
    bool checkRangeSupport = false;  // HEAD each asset's URL before downloading it
};

}  // namespace assets
}  // namespace qvs
