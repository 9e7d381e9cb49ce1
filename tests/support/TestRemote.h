// The remote-address service of a test or test program: "<base>/<file>" on a main and a
// fallback host (one host serves both when only one is given).
#pragma once

#include <string>
#include <utility>

#include "tarnwick/platform/assets/IRemoteServices.h"

namespace TestSupport {

class TestRemote : public Platform::Assets::IRemoteServices {
public:
    explicit TestRemote(std::string base) : m_Main(base), m_Fallback(std::move(base)) {}
    TestRemote(std::string main, std::string fallback)
        : m_Main(std::move(main)), m_Fallback(std::move(fallback)) {}
    std::string GetRemoteMainURL(const std::string& f) override { return m_Main + "/" + f; }
    std::string GetRemoteFallbackURL(const std::string& f) override { return m_Fallback + "/" + f; }

private:
    std::string m_Main, m_Fallback;
};

}  // namespace TestSupport
