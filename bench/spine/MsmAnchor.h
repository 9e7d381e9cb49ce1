// The state-change anchor: a two-state Boost.MSM machine (built in its own C++17 translation
// unit), switched back and forth by one call per transition.
#pragma once

namespace BenchAnchor {

class MsmToggle {
public:
    MsmToggle();
    ~MsmToggle();
    MsmToggle(const MsmToggle&) = delete;
    MsmToggle& operator=(const MsmToggle&) = delete;

    // One transition: A -> B or B -> A, with the exit and entry actions of both states.
    void Toggle();
    long Entries() const;

private:
    struct Impl;
    Impl* m_Impl;
};

}  // namespace BenchAnchor
