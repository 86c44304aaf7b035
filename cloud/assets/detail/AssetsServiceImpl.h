// qvs::Assets::Impl: the asynchronous service "Assets" whose worker thread
// receives the metadata answers, HEAD probes and CDN downloads of every load.
#pragma once

#include <memory>

#include <assets/Assets.h>
#include <assets/AssetsOptions.h>
#include <core/AsyncServiceBase.h>

namespace qvs {

class Assets::Impl : public core::AsyncServiceBase {
public:
    Impl(const std::shared_ptr<IdentitySessionBase>& identity, const assets::AssetsOptions& options);
    ~Impl() override;

    const std::shared_ptr<IdentitySessionBase> identity;
    const assets::AssetsOptions options;
};

}  // namespace qvs
