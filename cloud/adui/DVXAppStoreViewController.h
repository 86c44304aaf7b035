// The store product page the ads present: the platform's page without state of
// its own. Main thread only.
#pragma once

#include <storekit/StoreProductViewController.h>

namespace qvs {
namespace ads {

class DVXAppStoreViewController : public platform::StoreProductViewController {};

}  // namespace ads
}  // namespace qvs
