// The handle of an asset load: when Succeed, the asset's raw bytes as a text asset. The
// bytes handed over are exactly the bytes whose SHA-256 matched the manifest.
#pragma once

#include <memory>

#include "tarnwick/platform/assets/AsyncOperation.h"
#include "tarnwick/platform/engine/Resources.h"

namespace Platform::Assets {

class AssetHandle : public AsyncOperation {
public:
    // The loaded asset; null unless Succeed.
    std::shared_ptr<const Engine::TextAsset> AssetObject() const { return m_Asset; }
    void SetAssetObject(std::shared_ptr<const Engine::TextAsset> asset) {
        m_Asset = std::move(asset);
    }

private:
    std::shared_ptr<const Engine::TextAsset> m_Asset;
};

}  // namespace Platform::Assets
