// The store's product page inside the application: shown over the key window's
// root view controller, reporting to a pf::StoreListener. One shared delegate
// serves the process, so only the latest caller's listener is told. Main thread.
#pragma once

#include <string>

#include <pf/StoreListener.h>

namespace pf {

// Whether the platform has the product page.
bool isProductPageSupported();

// text: a product id or a store web link. listener: not owned, may be null.
// Unsupported with a listener: onStoreFailed at once; without one: nothing.
// Otherwise the page loads; then onStoreOpened when presented, or onStoreFailed
// ("Product not found in the Store" logged when not found); onStoreClosed when
// the user closes it.
void showProductInStore(const std::string& text, StoreListener* listener);

// The id of a store web link ("http://<web host>/.../id123?..." gives "123");
// any other text unchanged.
std::string extractProductId(const std::string& text);

}  // namespace pf
