// The launcher's scene: the interface's event system with the input module, the driver object
// with its four references, the version label, the progress bar and the confirm dialog's panel
// with its two buttons and three labels. The
// language texts are the resources "Lang/0", "Lang/1" and "Lang/2".
#pragma once

#include <string>

namespace GameCode {

class LauncherScene {
public:
    static constexpr const char* kName = "Launcher";
    // Registers the scene's builder with the engine (under kName).
    static void Register();
    // The builder itself: makes the scene's objects in the active scene.
    static void Build();
};

}  // namespace GameCode
