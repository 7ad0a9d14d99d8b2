#pragma once
// The thin OpenGL scene layer, in reading order:
//   texture.h          Texture: a QImage uploaded to GL, wrap/filter options, needsUpdate
//   geometry.h         Geometry: named float attributes, index, instance attributes, builders
//   material.h         Material: built-in Basic/Phong/Points/Line or custom GLSL with uniforms
//   node.h             Node: the object tree (groups, meshes, instanced meshes, points, lines)
//   scene.h            Scene: root node, background, fog, lights
//   camera.h           PerspectiveCamera, Ray
//   render_list.h      buildRenderList: visibility, frustum culling and the draw-order rule
//   renderer.h         Renderer: draws a Scene into a framebuffer, owns every GL resource
//   offscreen_target.h OffscreenTarget: a framebuffer (optionally multisampled) read back as QImage
#include "gfx/camera.h"
#include "gfx/geometry.h"
#include "gfx/material.h"
#include "gfx/node.h"
#include "gfx/offscreen_target.h"
#include "gfx/render_list.h"
#include "gfx/renderer.h"
#include "gfx/scene.h"
#include "gfx/texture.h"
