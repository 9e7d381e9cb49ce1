// One class, one identity: a class first met through an object (TypeOfObject) is the same
// class as Type::Of<T>(), before and after it is named, for both state machines and the
// world's per-class lists; and a class compiled into a module loaded at run time is the same
// class on both sides of the boundary.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <string>

#include "tarnwick/core/BaseEntity.h"
#include "tarnwick/core/BaseEnumFsm.h"
#include "tarnwick/core/BaseEnumFsmState.h"
#include "tarnwick/core/BaseFsm.h"
#include "tarnwick/core/BaseFsmState.h"
#include "tarnwick/core/BaseWorld.h"
#include "tarnwick/core/Errors.h"
#include "tarnwick/core/Type.h"
#include "framework/module/IdentityClasses.h"

using namespace Tarnwick::Core;

namespace Identity {

// Each case uses classes of its own, so that no other case has named them first.
template <int N>
struct MetByObject : BaseFsmState {
    void Enter() override { ++entered; }
    int entered = 0;
};
template <int N>
struct Elsewhere : BaseFsmState {};
template <int N>
struct EnumState : BaseEnumFsmState {};
template <int N>
struct Unit : BaseEntity {};

enum class Step { First = 1, Second = 2 };

// The per-class lookup by a class value, which a world keeps to itself.
struct World : Tarnwick::Core::BaseWorld {
    using BaseWorld::GetEntitysOfClass;
};

}  // namespace Identity

namespace {

using namespace Identity;

// A machine holding a state of class S only ever registered as an object: the class is first
// met through the object; then named.
template <class S, class Other>
void ExpectOneClassThroughTypeMachine(bool keep) {
    SCOPED_TRACE(keep ? "keeping machine" : "destroying machine");
    auto state = std::make_shared<S>();
    auto fsm = BaseFsm::Create(nullptr, {state, std::make_shared<Other>()}, "identity", keep);
    const Type byObject = TypeOfObject(*state);
    ASSERT_NO_THROW(fsm->SetState(byObject));
    EXPECT_EQ(state->entered, 1);
    const Type current = TypeOfObject(*fsm->CurState());
    EXPECT_TRUE(fsm->IsState(current));
    EXPECT_TRUE(fsm->IsState(byObject));
    try {
        fsm->SetState(current);
        ADD_FAILURE() << "the current class was not recognised";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()), "Duplicate set state: " + byObject.FullName());
    }

    // Named now: the same class, and the identity met first keeps working.
    EXPECT_EQ(Type::Of<S>(), byObject);
    EXPECT_EQ(Type::Of<S>().FullName(), byObject.FullName());
    EXPECT_TRUE(fsm->IsState(Type::Of<S>()));
    fsm->SetState(Type::Of<Other>());
    EXPECT_FALSE(fsm->IsState(byObject));
    fsm->SetState(byObject);  // registered (keeping), or made again (destroying)
    EXPECT_TRUE(fsm->IsState(Type::Of<S>()));
    EXPECT_TRUE(fsm->IsState(TypeOfObject(*fsm->CurState())));
    EXPECT_EQ(keep, fsm->CurState().get() == state.get());
}

TEST(ClassIdentity, TypeMachineAcceptsAClassFirstMetThroughAnObject) {
    ExpectOneClassThroughTypeMachine<MetByObject<1>, Elsewhere<1>>(true);
    ExpectOneClassThroughTypeMachine<MetByObject<2>, Elsewhere<2>>(false);
}

TEST(ClassIdentity, EnumMachineNamesTheClassItMetThroughAnObject) {
    BaseEnumFsm fsm;
    auto state = std::make_shared<EnumState<1>>();
    fsm.AddState(Step::First, state);
    fsm.AddState(Step::Second, std::make_shared<EnumState<2>>());
    fsm.SetState(Step::First);
    const Type byObject = TypeOfObject(*fsm.CurState());
    EXPECT_EQ(byObject.FullName(), "Identity.EnumState<1>");
    EXPECT_EQ(Type::Of<EnumState<1>>(), byObject);
    EXPECT_TRUE(byObject.Is<IEnumFsmState>());
    EXPECT_TRUE(byObject.Is<BaseEnumFsmState>());
    try {
        fsm.SetState(Step::First);
        ADD_FAILURE() << "no duplicate error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Duplicate set state: Identity.EnumState<1>");
    }
    EXPECT_EQ(TypeOfObject(*state), Type::Of<EnumState<1>>());
}

TEST(ClassIdentity, WorldListsOneClassWhicheverWayItWasMetFirst) {
    World world;
    auto first = std::make_shared<Unit<1>>();  // met through the object first
    world.AddEntity(first);
    ASSERT_EQ(world.GetEntitys<Unit<1>>().size(), 1u);
    EXPECT_EQ(world.GetEntitys<Unit<1>>().front(), first);
    EXPECT_EQ(&world.GetEntitysOfClass(TypeOfObject(*first)), &world.GetEntitys<Unit<1>>());

    EXPECT_TRUE(world.GetEntitys<Unit<2>>().empty());  // named first
    auto second = std::make_shared<Unit<2>>();
    world.AddEntity(second);
    ASSERT_EQ(world.GetEntitysOfClass(TypeOfObject(*second)).size(), 1u);
    EXPECT_EQ(world.GetEntitys<Unit<2>>().front(), second);
    EXPECT_EQ(world.GetEntitys<Unit<1>>().size(), 1u);

    world.RemoveEntity(first->Id());
    EXPECT_TRUE(world.GetEntitys<Unit<1>>().empty());
}

// The module is loaded privately (its symbols are not shared with the program), as a game
// module is: its compiler records of the shared classes are its own.
class ModuleBoundary : public ::testing::Test {
protected:
    void SetUp() override {
        m_Module = dlopen(IDENTITY_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_Module, nullptr) << dlerror();
    }
    // The module stays loaded: the objects and records it made outlive the test.
    template <class F>
    F Entry(const char* name) {
        void* symbol = dlsym(m_Module, name);
        EXPECT_NE(symbol, nullptr) << name;
        return reinterpret_cast<F>(symbol);
    }

    void* m_Module = nullptr;
};

TEST_F(ModuleBoundary, AStateMadeInTheModuleIsOneClassWithTheProgramsOwn) {
    using namespace IdentityModule;
    std::shared_ptr<IFsmState> state;
    Entry<MakeStateFn>("IdentityModuleMakeState")(&state);
    ASSERT_NE(state, nullptr);
    auto fsm = BaseFsm::Create(nullptr, {state, std::make_shared<Elsewhere<3>>()}, "module");
    const Type byObject = TypeOfObject(*state);
    fsm->SetState(byObject);
    Type moduleNamed;
    Entry<TypeFn>("IdentityModuleStateType")(&moduleNamed);
    EXPECT_EQ(moduleNamed, byObject);
    EXPECT_EQ(Type::Of<ModuleState>(), byObject);
    EXPECT_TRUE(fsm->IsState<ModuleState>());
    EXPECT_TRUE(fsm->IsState(moduleNamed));
    EXPECT_TRUE(fsm->IsState(TypeOfObject(*fsm->CurState())));
    EXPECT_EQ(moduleNamed.FullName(), "IdentityModule.ModuleState");
    // Whether the module's compiler record of the class is its own (the case the registry
    // exists for) or was bound to the program's by the dynamic linker.
    const void* moduleInfo = Entry<const void* (*)()>("IdentityModuleStateInfo")();
    RecordProperty("module_has_own_class_record", moduleInfo != &typeid(ModuleState) ? "yes" : "no");

    // A machine of the program makes the class again on demand, through either identity.
    fsm->SetState<Elsewhere<3>>();
    fsm->SetState(moduleNamed);
    EXPECT_TRUE(fsm->IsState<ModuleState>());
    EXPECT_NE(fsm->CurState(), state);
}

TEST_F(ModuleBoundary, AnEntityMadeInTheModuleIsListedUnderTheProgramsClass) {
    using namespace IdentityModule;
    std::shared_ptr<IEntity> entity;
    Entry<MakeEntityFn>("IdentityModuleMakeEntity")(&entity);
    ASSERT_NE(entity, nullptr);
    World world;
    world.AddEntity(entity);
    Type moduleNamed;
    Entry<TypeFn>("IdentityModuleEntityType")(&moduleNamed);
    ASSERT_EQ(world.GetEntitys<ModuleEntity>().size(), 1u);
    EXPECT_EQ(world.GetEntitys<ModuleEntity>().front(), entity);
    EXPECT_EQ(&world.GetEntitysOfClass(moduleNamed), &world.GetEntitys<ModuleEntity>());
    EXPECT_EQ(TypeOfObject(*entity), Type::Of<ModuleEntity>());
}

}  // namespace
