// BaseEventData: what every interface event carries: whether a handler used it, and the
// module that sent it. Handlers call Use() to tell the sender the event was consumed.
#pragma once

namespace Platform::Input {

class BaseInputModule;

class BaseEventData {
public:
    explicit BaseEventData(BaseInputModule* module = nullptr) : m_Module(module) {}
    virtual ~BaseEventData() = default;

    bool used() const { return m_Used; }
    void Use() { m_Used = true; }
    // Back to unused; senders reuse one record per kind of event.
    void Reset() { m_Used = false; }

    // The module that sent the event (null when none did).
    BaseInputModule* currentInputModule() const { return m_Module; }

private:
    BaseInputModule* m_Module;
    bool m_Used = false;
};

}  // namespace Platform::Input
