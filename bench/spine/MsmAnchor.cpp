// Boost.MSM back end of the state-change anchor; this file is compiled as C++17.
#include "MsmAnchor.h"

#include <boost/msm/back/state_machine.hpp>
#include <boost/msm/front/state_machine_def.hpp>
#include <boost/mpl/vector.hpp>

namespace BenchAnchor {
namespace {

namespace msm = boost::msm;
namespace mpl = boost::mpl;

struct GoA {};
struct GoB {};

struct ToggleDef : msm::front::state_machine_def<ToggleDef> {
    long entries = 0;
    long exits = 0;

    struct A : msm::front::state<> {
        template <class Event, class Fsm>
        void on_entry(const Event&, Fsm& fsm) { ++fsm.entries; }
        template <class Event, class Fsm>
        void on_exit(const Event&, Fsm& fsm) { ++fsm.exits; }
    };
    struct B : msm::front::state<> {
        template <class Event, class Fsm>
        void on_entry(const Event&, Fsm& fsm) { ++fsm.entries; }
        template <class Event, class Fsm>
        void on_exit(const Event&, Fsm& fsm) { ++fsm.exits; }
    };
    using initial_state = A;

    struct transition_table : mpl::vector<
        _row<A, GoB, B>,
        _row<B, GoA, A>> {};
};

using ToggleMachine = msm::back::state_machine<ToggleDef>;

}  // namespace

struct MsmToggle::Impl {
    ToggleMachine fsm;
    bool atA = true;
};

MsmToggle::MsmToggle() : m_Impl(new Impl) { m_Impl->fsm.start(); }
MsmToggle::~MsmToggle() { delete m_Impl; }

void MsmToggle::Toggle() {
    if (m_Impl->atA) {
        m_Impl->fsm.process_event(GoB{});
    } else {
        m_Impl->fsm.process_event(GoA{});
    }
    m_Impl->atA = !m_Impl->atA;
}

long MsmToggle::Entries() const { return m_Impl->fsm.entries; }

}  // namespace BenchAnchor
