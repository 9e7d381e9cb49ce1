// The download state: fetches every file of the package's manifest that is not held locally,
// raising capped progress, or hands over to the simulated download when nothing is missing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/core/BaseFsmState.h"
#include "tarnwick/platform/tasks/Task.h"

namespace Platform::Assets {
class ResourceDownloader;
}

namespace GameCode {

class PatcherDownloadState : public Tarnwick::Core::BaseFsmState {
public:
    PatcherDownloadState() = default;
    void Enter() override;
    // The base class's Enter, bypassing the override (for replacements; carries no hook).
    void BaseEnter() { BaseFsmState::Enter(); }

    // The progress cap now (for tests and the bench).
    float MaxProgress() const { return m_MaxProgress; }

private:
    friend struct PatcherDownloadStateProbe;  // tests drive the ramp and the callbacks

    static constexpr std::int32_t MinDelayInMS = 30;  // no step waits this long

    // Starts the download body below; returns at its first pending wait.
    void Download();
    Platform::Tasks::Task<> DownloadBody();
    // Starts the ramp of the cap: 30 frames, each adding i / 30 (single precision).
    void StartLimitMaxProgress();
    Platform::Tasks::Task<> StartLimitMaxProgressBody();
    void OnDownloadProgress(int totalDownloadCount, int currentDownloadCount,
                            std::int64_t totalDownloadBytes, std::int64_t currentDownloadBytes);
    void OnDownloadError(const std::string& fileName, const std::string& error);

    float m_MaxProgress = 0;
};

}  // namespace GameCode
