#include "services/GameQueryServices.h"

#include "services/BuildinFileHelper.h"

bool GameQueryServices::CompareFileCRC = false;

bool GameQueryServices::Query(const std::string& packageName, const std::string& fileName,
                              const std::string& fileCRC) {
    return GameCode::BuildinFileHelper::FileExists(packageName, fileName, fileCRC);
}
