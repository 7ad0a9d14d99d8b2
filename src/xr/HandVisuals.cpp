/*
 * Builds and updates the headset drawings for the two input slots, slot 0 left and slot 1 right.
 * The constructor parses each hand model into a mesh drawn with one shared rim-lit ghost material,
 * and for every slot also builds a group of joint balls, a controller grip and a ray line, all
 * added hidden under the rig. update() decides per slot whether a hand shows; it re-skins the
 * model each frame it does, or poses the joint balls when no model was read, and it places the
 * grip and ray at the ray pose. handShown() and controllerShown() read back the visibility
 * update() set.
 */
#include "xr/HandVisuals.h"

#include "geo/DrawOrder.h"

#include <QDebug>

namespace xr {

namespace {

// The ghost: only the outline reads, and overlapping fingers show one silhouette.
const char* GHOST_VERTEX = R"(
out vec3 vNormal;
out vec3 vView;
void main() {
    vec4 viewPos = modelViewMatrix * vec4(position, 1.0);
    vNormal = normalize(normalMatrix * normal);
    vView = normalize(-viewPos.xyz);
    gl_Position = projectionMatrix * viewPos;
})";
// rim is 0 where the surface faces the eye and 1 edge-on; smoothstep keeps only the outer band,
// and 0.06 is added so faces stay faintly visible. Example: a normal 60° from the view gives rim
// 0.5, smoothstep(0.35, 1, 0.5) ≈ 0.135, and alpha ≈ 0.135 × 0.9 + 0.06 ≈ 0.18.
const char* GHOST_FRAGMENT = R"(
in vec3 vNormal;
in vec3 vView;
uniform vec3 shellColor;
uniform float shellOpacity;
void main() {
    float rim = 1.0 - abs(dot(normalize(vNormal), normalize(vView)));
    fragColor = vec4(shellColor, smoothstep(0.35, 1.0, rim) * shellOpacity + 0.06);
})";

} // namespace

HandVisuals::HandVisuals(gfx::Node& rig, const QByteArray& leftModel, const QByteArray& rightModel)
{
    const gfx::MaterialPtr ghost = gfx::makeShaderMaterial(
        GHOST_VERTEX, GHOST_FRAGMENT, {{"shellColor", gfx::rgb(HAND_COLOR)}, {"shellOpacity", 0.9f}});
    ghost->name = "hand ghost";
    ghost->transparent = true;
    ghost->depthWrite = false;
    ghost->side = gfx::Material::Double;
    for (std::size_t i = 0; i < 2; ++i) {
        SlotVisual& s = m_slots[i];
        // A model that fails to parse is logged and leaves s.mesh and s.model empty; update() then
        // draws that slot with joint balls.
        base::Result<HandMesh> parsed = parseHandModel(i == 0 ? leftModel : rightModel);
        if (!parsed) {
            qWarning().noquote() << "XR hand model" << (i == 0 ? "left:" : "right:") << parsed.error();
            continue;
        }
        // The mesh is kept because skinHand reads its bind pose and skin every frame; its bind
        // positions also fill the geometry until the first skinning.
        s.mesh = std::move(parsed).toOptional();
        auto geometry = std::make_shared<gfx::Geometry>();
        geometry->setAttribute("position", s.mesh->positions, 3);
        geometry->setAttribute("normal", s.mesh->normals, 3);
        geometry->setIndex(s.mesh->index);
        s.model = gfx::makeMesh(geometry, ghost);
        s.model->renderOrder = geo::BAND_XR_HANDS.renderOrder;
        s.model->frustumCulled = false;
        s.model->visible = false;
        rig.add(s.model);
    }

    // One unit sphere is shared by every joint ball and grip; each node's scale gives its real
    // size. The grip's scale makes it 5 × 5 × 8 cm.
    const gfx::GeometryPtr ball = gfx::makeSphereGeometry(1.0f, 12, 8);
    const gfx::MaterialPtr shell = gfx::makeMaterial(gfx::Material::Basic, gfx::rgb(HAND_COLOR));
    shell->transparent = true;
    shell->opacity = 0.95f;
    shell->fog = false;
    const gfx::MaterialPtr grip = gfx::makeMaterial(gfx::Material::Basic, gfx::rgb(0x9aa6b8));
    grip->fog = false;
    const gfx::MaterialPtr line = gfx::makeMaterial(gfx::Material::Line, gfx::rgb(RAY_COLOR));
    line->transparent = true;
    line->opacity = 0.85f;
    line->depthTest = false;
    line->fog = false;
    auto rayGeometry = std::make_shared<gfx::Geometry>();
    // The ray runs RAY_LENGTH_M down -Z from the node's origin, so the node's orientation aims it.
    rayGeometry->setAttribute("position", {0, 0, 0, 0, 0, -RAY_LENGTH_M}, 3);

    // Joint groups are built even for slots with a model. s.hand is therefore never null, which
    // update() and handShown() rely on.
    for (SlotVisual& s : m_slots) {
        s.hand = gfx::makeGroup("hand");
        for (auto& joint : s.joints) {
            joint = gfx::makeMesh(ball, shell);
            joint->renderOrder = geo::BAND_XR_HANDS.renderOrder;
            joint->frustumCulled = false;
            s.hand->add(joint);
        }
        s.controller = gfx::makeMesh(ball, grip);
        s.controller->scale = QVector3D(0.025f, 0.025f, 0.04f);
        s.controller->renderOrder = geo::BAND_XR_CONTROLLERS.renderOrder;
        s.ray = gfx::makeLines(rayGeometry, line);
        s.ray->renderOrder = geo::BAND_XR_RAYS.renderOrder;
        s.ray->frustumCulled = false;
        for (const auto& node : {s.hand, s.controller, s.ray}) {
            node->visible = false;
            rig.add(node);
        }
    }
}

void HandVisuals::update(const std::array<SlotInput, 2>& inputs, const GestureState&)
{
    for (std::size_t i = 0; i < 2; ++i) {
        const SlotInput& in = inputs[i];
        SlotVisual& s = m_slots[i];
        // A hand is drawn only when drawing isn't disabled, the slot is connected and tracked, and
        // its wrist joint is valid.
        const bool hand = !m_disabled && in.connected && in.tracked && in.hand.valid[WRIST];
        if (s.model) {
            s.model->visible = hand;
            // With a model the joint group stays hidden. Without one the group stands in.
            s.hand->visible = false;
            if (hand) {
                // Skinning writes into the slot's reused buffers, which then replace the
                // geometry's bind-pose attributes.
                skinHand(*s.mesh, in.hand, s.positions, s.normals);
                s.model->geometry->setAttribute("position", s.positions, 3);
                s.model->geometry->setAttribute("normal", s.normals, 3);
            }
        } else {
            s.hand->visible = hand;
        }
        if (hand && !s.model) {
            for (std::size_t j = 0; j < HAND_JOINT_COUNT; ++j) {
                gfx::Node& joint = *s.joints[j];
                joint.visible = in.hand.valid[j];
                // The wrist ball is fixed at 2 cm. Other joints use the reported radius, or
                // DEFAULT_JOINT_RADIUS when it is zero or negative. Example: radius 0 gives scale
                // 0.008.
                const float r =
                    j == WRIST ? 0.02f : (in.hand.radius[j] > 0 ? in.hand.radius[j] : DEFAULT_JOINT_RADIUS);
                joint.position = in.hand.position[j];
                joint.scale = QVector3D(r, r, r);
            }
        }
        // The grip shows only for a connected slot that isn't tracked as a hand. The ray depends
        // only on rayVisible, and both follow the ray pose.
        s.controller->visible = in.connected && !in.tracked;
        s.ray->visible = in.connected && in.rayVisible;
        for (gfx::Node* node : {s.controller.get(), s.ray.get()}) {
            node->position = in.ray.position;
            node->quaternion = in.ray.orientation;
        }
    }
}

// Slot must be 0 or 1. A hand counts as shown if either its joint group or its model is visible.
bool HandVisuals::handShown(int slot) const
{
    const SlotVisual& s = m_slots[std::size_t(slot)];
    return s.hand->visible || (s.model && s.model->visible);
}

bool HandVisuals::controllerShown(int slot) const
{
    return m_slots[std::size_t(slot)].controller->visible;
}

} // namespace xr
