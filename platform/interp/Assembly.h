// A loaded game module as the application sees it: its name, the interface version it was
// built for, the metadata it needed and the scenes it registered. Lives for the process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform::Interp {

class Assembly {
public:
    Assembly(std::string name, std::uint32_t interfaceVersion,
             std::vector<std::string> requiredMetadata, std::vector<std::string> scenes)
        : m_Name(std::move(name)),
          m_InterfaceVersion(interfaceVersion),
          m_Requires(std::move(requiredMetadata)),
          m_Scenes(std::move(scenes)) {}

    const std::string& Name() const { return m_Name; }
    std::uint32_t InterfaceVersion() const { return m_InterfaceVersion; }
    // The libraries whose metadata the module declared needing.
    const std::vector<std::string>& RequiredMetadata() const { return m_Requires; }
    // The scenes the module registered, in order.
    const std::vector<std::string>& Scenes() const { return m_Scenes; }

private:
    std::string m_Name;
    std::uint32_t m_InterfaceVersion;
    std::vector<std::string> m_Requires;
    std::vector<std::string> m_Scenes;
};

}  // namespace Platform::Interp
