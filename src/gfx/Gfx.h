#pragma once
// The thin OpenGL scene layer, in reading order:
//   Texture.h          Texture: a QImage uploaded to GL, wrap/filter options, needsUpdate
//   Geometry.h         Geometry: named float attributes, index, instance attributes, builders
//   Material.h         Material: built-in Basic/Phong/Points/Line or custom GLSL with uniforms
//   Node.h             Node: the object tree (groups, meshes, instanced meshes, points, lines)
//   Scene.h            Scene: root node, background, fog, lights
//   Camera.h           PerspectiveCamera, Ray
//   RenderList.h       buildRenderList: visibility, frustum culling and the draw-order rule
//   Renderer.h         Renderer: draws a Scene into a framebuffer, owns every GL resource
//   OffscreenTarget.h  OffscreenTarget: a framebuffer (optionally multisampled) read back as QImage
#include "gfx/Camera.h"
#include "gfx/Geometry.h"
#include "gfx/Material.h"
#include "gfx/Node.h"
#include "gfx/OffscreenTarget.h"
#include "gfx/RenderList.h"
#include "gfx/Renderer.h"
#include "gfx/Scene.h"
#include "gfx/Texture.h"
