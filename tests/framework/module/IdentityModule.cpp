// A module loaded at run time by the class-identity test: it makes objects of the shared
// classes and names their classes from its own side.
#include "IdentityClasses.h"

using namespace IdentityModule;

extern "C" {

void IdentityModuleMakeState(std::shared_ptr<Tarnwick::Core::IFsmState>* out) {
    *out = std::make_shared<ModuleState>();
}
void IdentityModuleStateType(Tarnwick::Core::Type* out) {
    *out = Tarnwick::Core::Type::Of<ModuleState>();
}
void IdentityModuleMakeEntity(std::shared_ptr<Tarnwick::Core::IEntity>* out) {
    *out = std::make_shared<ModuleEntity>();
}
void IdentityModuleEntityType(Tarnwick::Core::Type* out) {
    *out = Tarnwick::Core::Type::Of<ModuleEntity>();
}
const void* IdentityModuleStateInfo() {
    return &typeid(ModuleState);
}

}  // extern "C"
