// The demo game code: a module loaded by the launcher from the asset package. Its start-up
// scene shows that game code runs on the framework: a world of moving entities, a module of
// systems that ticks them for a number of frames, a battle clock counting logic frames. Then
// it says so and ends the program.
#include <cstdint>
#include <memory>
#include <string>

#include "tarnwick/battle/BattleSystem.h"
#include "tarnwick/core/BaseEntity.h"
#include "tarnwick/core/BaseModule.h"
#include "tarnwick/core/BaseSystem.h"
#include "tarnwick/core/BaseWorld.h"
#include "tarnwick/core/IComponent.h"
#include "tarnwick/platform/engine/Application.h"
#include "tarnwick/platform/engine/Behaviour.h"
#include "tarnwick/platform/engine/GameObject.h"
#include "tarnwick/platform/engine/Log.h"
#include "tarnwick/platform/interp/GameModule.h"

namespace DemoGame {

using namespace Tarnwick::Core;
namespace Engine = Platform::Engine;

struct Position : IComponent {
    float x = 0;
};
struct Velocity : IComponent {
    float dx = 0;
};

class Unit : public BaseEntity {};

// Moves every unit by its velocity once per frame.
class MoveSystem : public BaseSystem {
public:
    explicit MoveSystem(std::shared_ptr<BaseWorld> world) : m_World(std::move(world)) {}
    void Update() override {
        for (auto& e : m_World->GetEntitys<Unit>()) {
            auto pos = e->GetComponent<Position>();
            auto vel = e->GetComponent<Velocity>();
            pos->x += vel->dx;
        }
        ++m_Ticks;
    }
    int Ticks() const { return m_Ticks; }

private:
    std::shared_ptr<BaseWorld> m_World;
    int m_Ticks = 0;
};

// The battle clock at normal speed.
class DemoClock : public Tarnwick::Battle::BattleSystem {
public:
    DemoClock() { SetTimeScale(1.0f); }
};

// The scene's driver: builds the world and the module, ticks them, then ends the program.
class GameMain : public Engine::Behaviour {
public:
    static constexpr int kFrames = 30;

protected:
    void OnFirstFrame() override {
        m_World = std::make_shared<BaseWorld>();
        for (int i = 1; i <= 3; ++i) {
            auto unit = std::make_shared<Unit>();
            unit->AddComponent<Position>(std::make_shared<Position>());
            auto v = std::make_shared<Velocity>();
            v->dx = static_cast<float>(i);
            unit->AddComponent<Velocity>(v);
            m_World->AddEntity(unit);
        }
        m_Move = std::make_shared<MoveSystem>(m_World);
        m_Clock = std::make_shared<DemoClock>();
        m_Module = std::make_shared<BaseModule>();
        m_Module->Init({m_Move, m_Clock});
        m_Module->Start();
        Engine::Log::Info("Game code running on the framework: " +
                          std::to_string(m_World->GetEntitys<Unit>().size()) + " units in the world");
    }

    void OnFrame() override {
        if (!m_Module) return;
        m_Module->Update();
        if (m_Move->Ticks() < kFrames) return;
        std::string where;
        for (auto& e : m_World->GetEntitys<Unit>())
            where += " " + std::to_string(static_cast<int>(e->GetComponent<Position>()->x));
        Engine::Log::Info("Game module ticked " + std::to_string(m_Move->Ticks()) +
                          " frames; units at" + where + "; battle clock at frame " +
                          std::to_string(m_Clock->Frame()));
        Engine::Log::Info("The game has started. Goodbye.");
        m_Module->Destroy();
        m_Module.reset();
        Engine::Application::Quit();
    }

private:
    std::shared_ptr<BaseWorld> m_World;
    std::shared_ptr<MoveSystem> m_Move;
    std::shared_ptr<DemoClock> m_Clock;
    std::shared_ptr<BaseModule> m_Module;
};

}  // namespace DemoGame

extern "C" std::uint32_t tarnwick_game_module_interface_version() {
    return Platform::Interp::InterfaceVersion;
}

extern "C" const char* tarnwick_game_module_name() { return "Game"; }

extern "C" const char* const* tarnwick_game_module_requires() {
    static const char* const names[] = {"Std.Core", "Platform.Engine", "Tarnwick.Lib", nullptr};
    return names;
}

extern "C" void tarnwick_game_module_v1(Platform::Interp::ModuleContext* context) {
    context->RegisterScene("StartupScene", [] {
        Platform::Engine::GameObject::Create("GameMain")->AddComponent<DemoGame::GameMain>();
    });
}
