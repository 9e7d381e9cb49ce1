// One stepped phase of a module: its systems in list order (shared ownership plus a parallel
// list of raw pointers that a pass walks) and the pass itself.
//
// A pass walks the list as it was when the pass started. It walks the live list directly and
// copies it into the reused snapshot only when the list is about to change during the pass,
// then walks the copy; so a pass that changes nothing copies nothing and allocates nothing.
// Systems dropped during a pass are kept alive until it ends, so the walk never reaches a
// freed system. A pass started inside a pass of the same list is an Error.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "tarnwick/core/Errors.h"

namespace Tarnwick::Core::internal {

template <class S>
class PhaseList {
public:
    static constexpr std::size_t kSnapshotCapacity = 32;

    PhaseList() { m_Snapshot.reserve(kSnapshotCapacity); }
    PhaseList(const PhaseList&) = delete;
    PhaseList& operator=(const PhaseList&) = delete;

    void Add(std::shared_ptr<S> system) {
        BeforeChange();
        m_Items.push_back(system.get());
        m_Owners.push_back(std::move(system));
    }

    // Removes the first entry that is `object` (compared as the most derived object).
    void EraseFirst(const void* object) {
        for (std::size_t i = 0; i < m_Items.size(); ++i) {
            if (dynamic_cast<const void*>(m_Items[i]) != object) continue;
            BeforeChange();
            Retire(std::move(m_Owners[i]));
            m_Owners.erase(m_Owners.begin() + static_cast<std::ptrdiff_t>(i));
            m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }

    void Clear() {
        BeforeChange();
        for (auto& owner : m_Owners) Retire(std::move(owner));
        m_Owners.clear();
        m_Items.clear();
    }

    // Calls step(system) for every system of the list as it is now, in order. However the
    // pass ends, the snapshot is emptied and the systems dropped meanwhile are let go.
    template <class Step>
    void Pass(Step step, const char* nestedMessage) {
        if (m_InPass) throw Error(nestedMessage);
        struct End {
            PhaseList& list;
            ~End() {
                list.m_InPass = false;
                list.m_Copied = false;
                list.m_Snapshot.clear();
                list.m_Retired.clear();
            }
        } end{*this};
        m_InPass = true;
        S* const* items = m_Items.data();
        const std::size_t count = m_Items.size();
        for (std::size_t i = 0; i < count; ++i) {
            step(*items[i]);
            // The step changed the list: go on over the copy of the list as it was.
            if (m_Copied) [[unlikely]]
                items = m_Snapshot.data();
        }
    }

private:
    void BeforeChange() {
        if (!m_InPass || m_Copied) return;
        m_Snapshot.assign(m_Items.begin(), m_Items.end());
        m_Copied = true;
    }
    void Retire(std::shared_ptr<S> system) {
        if (m_InPass) m_Retired.push_back(std::move(system));
    }

    std::vector<std::shared_ptr<S>> m_Owners;
    std::vector<S*> m_Items;
    std::vector<S*> m_Snapshot;
    bool m_InPass = false;
    bool m_Copied = false;  // the running pass walks m_Snapshot
    std::vector<std::shared_ptr<S>> m_Retired;
};

}  // namespace Tarnwick::Core::internal
