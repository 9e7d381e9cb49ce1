// Scene-object hand-out, give-back and discard.
#include "tarnwick/scene/SceneObjectPoolItemHolder.h"

namespace Tarnwick::Engine {

using Platform::Engine::GameObject;
using Platform::Engine::Quaternion;
using Platform::Engine::Vector3;

namespace {

// Create returns a raw pointer; shared_from_this turns it into the shared reference that the
// holder's item type requires.
std::shared_ptr<GameObject> NewSceneObject() {
    return GameObject::Create("PooledObject")->shared_from_this();
}

}  // namespace

SceneObjectPoolItemHolder::SceneObjectPoolItemHolder(Creator creator)
    : PoolItemHolder(creator ? std::move(creator) : Creator(&NewSceneObject)) {}

void SceneObjectPoolItemHolder::OnCreate(Core::Pool* pool, bool isFromPool) {
    // The base hand-out must come first, because the lines below work on m_Item.
    PoolItemHolder::OnCreate(pool, isFromPool);
    // A pooled object can be destroyed by the engine while m_Item still points to it, so a
    // non-null pointer alone is not enough.
    if (!GameObject::IsAlive(m_Item.get())) return;
    m_Item->SetLocalPosition(Vector3::Zero());
    m_Item->SetLocalRotation(Quaternion::Identity());
    m_Item->SetLocalScale(Vector3::One());
    m_Item->SetActive(true);
}

void SceneObjectPoolItemHolder::OnRecycle() {
    if (m_Item) m_Item->SetActive(false);
}

void SceneObjectPoolItemHolder::OnDiscard() {
    if (!GameObject::IsAlive(m_Item.get())) return;
    GameObject::Destroy(m_Item.get());
    // Dropping the reference makes a repeated discard do nothing.
    m_Item = nullptr;
}

}  // namespace Tarnwick::Engine
