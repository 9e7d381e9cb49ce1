#include "tarnwick/launcher/ui/LangHelper.h"

#include <string>

#include "tarnwick/core/Utils.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Preferences.h"
#include "tarnwick/launcher/services/PatchHook.h"

namespace GameCode {

int SystemLangIndex() {
    using Platform::Engine::SystemLanguage;
    switch (Platform::Engine::Application::GetSystemLanguage()) {
        case SystemLanguage::Chinese:
        case SystemLanguage::ChineseTraditional:
            return 0;
        case SystemLanguage::ChineseSimplified:
            return 1;
        default:
            return 2;
    }
}

int LangHelper::GetLangIndex() {
    if (auto patch = PatchHook::Find<"GameCode-LangHelper-GetLangIndex0">())
        return patch->InvokeStatic<int>();
    using Platform::Engine::Preferences;
    // Text that does not parse, or overflows, reads as 0 (the conversion never fails).
    int index = Tarnwick::Core::Utils::ToInt(Preferences::GetString("Lang", "-1"));
    if (index != -1) return index;
    index = SystemLangIndex();
    Preferences::SetString("Lang", std::to_string(index));
    return index;
}

}  // namespace GameCode
