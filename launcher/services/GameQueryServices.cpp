#include "tarnwick/launcher/services/GameQueryServices.h"

#include "tarnwick/launcher/services/BuildinFileHelper.h"
#include "tarnwick/launcher/services/PatchHook.h"

bool GameQueryServices::CompareFileCRC = false;

bool GameQueryServices::Query(const std::string& packageName, const std::string& fileName,
                              const std::string& fileCRC) {
    if (auto patch = GameCode::PatchHook::Find<"GameQueryServices-Query0">())
        return patch->Invoke<bool>(this, packageName, fileName, fileCRC);
    return GameCode::BuildinFileHelper::FileExists(packageName, fileName, fileCRC);
}
