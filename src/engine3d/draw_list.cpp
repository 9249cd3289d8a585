/*
 * Picks the faces worth painting from projected meshes and sorts them by depth in one shared
 * table, which each call rebuilds. TransformMesh has to run on the meshes first, since the tests
 * here read its projected points and visible flag.
 */
#include "engine3d/draw_list.h"

#include <utility>

#include "display/display.h"
#include "engine3d/transform.h"
#include "platform/fixed_point.h"

DrawListTable DrawList;

namespace {

bool FaceListed(const Mesh& mesh, const MeshFace& f) {
  const ProjectedPoint& p0 = mesh.projected[f.a];
  const ProjectedPoint& p1 = mesh.projected[f.b];
  const ProjectedPoint& p2 = mesh.projected[f.c];
  // Comes first because a vertex with z at or below 0 keeps stale screen coordinates, which the
  // tests below would read.
  if (p0.z <= 0 || p1.z <= 0 || p2.z <= 0) return false;  // no clipping at the eye plane
  if (!mesh.keepFarFaces && p0.z >= FarDistance && p1.z >= FarDistance && p2.z >= FarDistance) return false;
  // Clockwise on screen (y down) or degenerate: the back of the surface.
  std::int32_t area = WrapSub(WrapMul(WrapSub(p1.sy, p0.sy), WrapSub(p2.sx, p0.sx)),
                              WrapMul(WrapSub(p2.sy, p0.sy), WrapSub(p1.sx, p0.sx)));
  // Points (0, 0), (0, 10), (10, 0) give 100 and stay; swapping the last two gives -100.
  if (area <= 0) return false;
  if (p0.sy < 0 && p1.sy < 0 && p2.sy < 0) return false;
  if (p0.sy >= ScreenHeight && p1.sy >= ScreenHeight && p2.sy >= ScreenHeight) return false;
  if (p0.sx < 0 && p1.sx < 0 && p2.sx < 0) return false;
  if (p0.sx >= ScreenWidth && p1.sx >= ScreenWidth && p2.sx >= ScreenWidth) return false;
  return true;
}

// This exact partition fixes the order of faces with equal keys, which decides
// which of two equally deep faces is painted last.
void SortRange(std::int32_t lo, std::int32_t hi) {
  std::int32_t* key = DrawList.keys;
  DrawEntry* entry = DrawList.entries;
  std::int32_t pivot = key[(lo + hi) / 2];
  std::int32_t i = lo, j = hi;
  do {
    while (key[i] < pivot) i += 1;
    while (key[j] > pivot) j -= 1;
    // Equal keys swap too: two entries with key 5 come out in reverse order.
    if (i <= j) {
      std::swap(key[i], key[j]);
      std::swap(entry[i], entry[j]);
      i += 1;
      j -= 1;
    }
  } while (i <= j);
  if (lo < j) SortRange(lo, j);
  if (i < hi) SortRange(i, hi);
}

}  // namespace

void BuildDrawList(const Mesh* meshes, std::int32_t count) {
  DrawList.count = 0;
  for (std::int32_t m = 0; m < count; ++m) {
    const Mesh& mesh = meshes[m];
    if (mesh.cullByBox && !mesh.visible) continue;
    for (std::int32_t f = 0; f < mesh.faceCount; ++f) {
      const MeshFace& face = mesh.faces[f];
      if (!FaceListed(mesh, face)) continue;
      // Leaves this mesh's loop; a later mesh stops at its first listed face.
      if (DrawList.count >= DrawListCapacity) break;
      const ProjectedPoint* p = mesh.projected;
      // A plain mean: depths 100, 200 and 330 give 210.
      DrawList.keys[DrawList.count] = WrapAdd(WrapAdd(p[face.a].z, p[face.b].z), p[face.c].z) / 3;
      DrawList.entries[DrawList.count] = {static_cast<std::uint16_t>(m), static_cast<std::uint16_t>(f)};
      DrawList.count += 1;
    }
  }
  if (DrawList.count != 0) SortRange(0, DrawList.count - 1);
}
