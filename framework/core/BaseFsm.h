// BaseFsm: the type-keyed state machine. States are keyed by their exact class (a subclass is
// another class); a class is made on demand the first time it is entered.
//
// Change order, SetState(type):
//   1. `type` not a state class (or empty): ArgumentError; nothing changes.
//   2. lock set (a state made by SetState is in its Create or Init):
//      Error "Blocked change state: {0}"; nothing changes.
//   3. a state is current: the same class is Error "Duplicate set state: {0}" (nothing
//      changes); otherwise its Leave runs, then IsKeepStateWhenLeave() is read (through the
//      virtual, at that moment) and, when false, its entry is unregistered and its Destroy
//      runs. CurState() goes on naming it until step 5.
//   4. the target is the registered object of `type`, or a new one: made with its
//      parameterless constructor, registered, then Create and Init run under the lock.
//   5. CurState() becomes the target, then its Enter runs.
// {0} is always the full dotted class name ("GameCode.PatcherWaitChoiceState").
//
// A SetState from the Enter of the state being entered runs to completion inside that Enter.
// A SetState, AddState or RemoveState from a state's Leave or Destroy is not supported.
// The machine catches nothing: an error raised by a hook passes to the caller and the steps
// already taken stay done (a failed Leave keeps the state current; after a failed Destroy of
// the left state, or a failed creation of the target, CurState() still names the left state
// and the next SetState leaves it once more).
//
// Ownership: the machine holds its states (std::shared_ptr). A state it drops stays valid
// while its own running code or anyone else still holds it: the machine keeps a state alive
// for the duration of each hook call it makes. Dropping the machine without Destroy() runs no
// hooks. One thread at a time; no locks.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tarnwick/core/IFsm.h"
#include "tarnwick/core/IFsmState.h"
#include "tarnwick/core/Type.h"
#include "tarnwick/core/internal/StateMap.h"

namespace Tarnwick::Core {

class BaseFsm : public IFsm {
public:
    // An empty machine: no owner, no name, no current state, lock clear, keep false.
    BaseFsm();
    ~BaseFsm() override;
    BaseFsm(const BaseFsm&) = delete;
    BaseFsm& operator=(const BaseFsm&) = delete;

    // Makes a machine with Owner `owner`, Name `name` ("<none>" when not given; an empty
    // name stays empty) and IsKeepStateWhenLeave `keepStateWhenLeave`, then registers
    // `states` in list order (each: registered under its class, Create, Init; no lock, none
    // entered). A null state: ArgumentNullError. Two states of one class: ArgumentError at the
    // second (the ones before it have been created and initialised); no machine is returned.
    static std::shared_ptr<IFsm> Create(void* owner,
                                        const std::vector<std::shared_ptr<IFsmState>>& states = {},
                                        std::optional<std::string> name = std::nullopt,
                                        bool keepStateWhenLeave = false);
    // The same without states: Create(this, "Patcher", false).
    static std::shared_ptr<IFsm> Create(void* owner, std::optional<std::string> name,
                                        bool keepStateWhenLeave = false);
    // Refuses Create(owner, {}, "name"), which would otherwise pick the form above and read
    // the name as the keep switch.
    static std::shared_ptr<IFsm> Create(void* owner, std::optional<std::string> name,
                                        const char* keepStateWhenLeave) = delete;

    void* Owner() const final { return m_Owner; }
    void SetOwner(void* owner) { m_Owner = owner; }
    const std::string& Name() const { return m_Name; }
    // The only overridable operation; the machine reads it at the moment it leaves a state.
    bool IsKeepStateWhenLeave() const override { return m_IsKeepStateWhenLeave; }
    std::shared_ptr<IFsmState> CurState() const final;

    // Registers `state` under its exact class, then runs its Create (with this machine) and
    // Init; the lock is not set and the current state is untouched. A null state:
    // ArgumentNullError. A class already registered: Error "Duplicate add state: {0}", before
    // anything changes. The machine takes shared ownership of the state.
    void AddState(std::shared_ptr<IFsmState> state);

    using IFsm::IsState;
    using IFsm::RemoveState;
    using IFsm::SetState;
    bool IsState(const Type& type) const final;
    void SetState(const Type& type) final;
    void RemoveState(const Type& type) final;
    void Update() final;
    // 1. Leave of the current state; 2. Destroy of every registered state, the current one
    // included, in no particular order; 3. the map is cleared and CurState() becomes null.
    // Owner, Name, the keep switch and the lock stay. A failing Destroy stops the walk and
    // leaves the map and CurState() as they were.
    void Destroy() final;

protected:
    // Every registered state, under its exact class. Derived machines read it; changes go
    // through the operations above.
    internal::StateMap m_States;
    // The change lock: set only while a state that SetState has just made runs its Create and
    // Init.
    bool m_IsBlockedChangeStage = false;

private:
    // Counts the changes running (nested ones included); while one runs, states the machine
    // drops are kept in m_Retired, so a state whose hook is still on the stack stays alive.
    class ChangeScope;

    // Puts `state` in the map under `cls`, then runs its Create and Init.
    void Register(const Type& cls, const std::shared_ptr<IFsmState>& state);
    // The map slot of `type`, or null; valid until the map next changes.
    std::shared_ptr<IFsmState>* Find(const Type& type);
    // Takes the entry of `type` out of the map and returns its state.
    std::shared_ptr<IFsmState> Erase(const Type& type);
    // Lets go of `state` now, or at the end of the outermost running change.
    void Drop(std::shared_ptr<IFsmState> state);
    // ArgumentError unless `type` is a state class.
    static void RequireStateClass(const Type& type);

    void* m_Owner = nullptr;
    // The current state (null when none) and its class. It is registered under that class,
    // or held in m_Detached once unregistered (left without keeping, its Destroy failed).
    IFsmState* m_Cur = nullptr;
    Type m_CurClass;
    bool m_CurDetached = false;
    std::shared_ptr<IFsmState> m_Detached;
    std::vector<std::shared_ptr<IFsmState>> m_Retired;
    int m_ChangeDepth = 0;
    std::string m_Name;
    bool m_IsKeepStateWhenLeave = false;
};

}  // namespace Tarnwick::Core
