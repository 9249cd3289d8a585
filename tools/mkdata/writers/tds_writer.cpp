/*
 * Serialises a scene as a 3D Studio file: nested chunks, each a 16-bit id and a 32-bit length
 * followed by its payload and child chunks. One ChunkWriter, passed by reference through the
 * helpers, owns the growing buffer, and each helper closes the chunks it opens. WriteTds checks
 * the 16-bit limits first, and the helpers rely on that when they narrow counts. It then writes
 * the version, the editor section with meshes, cameras and lights, and a keyframer section when
 * the scene has nodes.
 */
#include "writers/tds_writer.h"

#include <utility>

#include "writers/byte_writer.h"

namespace {

struct ChunkWriter {
  ByteWriter out;

  // Returns the offset of the chunk's id; End finds the length field 2 bytes after it.
  std::size_t Begin(std::uint16_t id) {
    std::size_t start = out.Size();
    out.U16(id);
    out.U32(0);  // patched by End
    return start;
  }
  // The length runs from the id to the current end of the buffer, header included, so a chunk must
  // be closed after its children and before its next sibling. The version chunk holds one U32 and
  // gets 2 + 4 + 4 = 10.
  void End(std::size_t start) { out.PatchU32(start + 2, static_cast<std::uint32_t>(out.Size() - start)); }
  void Vec(const TdsVec& v) {
    out.F32(v.x);
    out.F32(v.y);
    out.F32(v.z);
  }
};

void WriteMesh(ChunkWriter& w, const TdsMesh& mesh) {
  std::size_t object = w.Begin(0x4000);
  w.out.CText(mesh.name);
  std::size_t triangles = w.Begin(0x4100);

  std::size_t list = w.Begin(0x4110);
  w.out.U16(static_cast<std::uint16_t>(mesh.vertices.size()));
  for (const TdsVec& v : mesh.vertices) w.Vec(v);
  w.End(list);

  if (!mesh.mapping.empty()) {
    list = w.Begin(0x4140);
    w.out.U16(static_cast<std::uint16_t>(mesh.mapping.size()));
    for (const TdsMap& m : mesh.mapping) {
      w.out.F32(m.u);
      w.out.F32(m.v);
    }
    w.End(list);
  }

  // Local axes: identity rotation, origin.
  list = w.Begin(0x4160);
  // Rows 0 to 2 form the identity matrix; in row 3 r can't equal c, which leaves the origin at 0,
  // 0, 0.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) w.out.F32(r == c ? 1.0f : 0.0f);
  w.End(list);

  list = w.Begin(0x4120);
  w.out.U16(static_cast<std::uint16_t>(mesh.faces.size()));
  for (const TdsFace& f : mesh.faces) {
    w.out.U16(f.a);
    w.out.U16(f.b);
    w.out.U16(f.c);
    w.out.U16(7);  // all three edges visible
  }
  // Smoothing is a child of the face list, so that list is still open here. It carries no count of
  // its own, just one 32-bit mask per face; the same bit in each mask puts the whole mesh in one
  // smoothing group.
  std::size_t smoothing = w.Begin(0x4150);
  for (std::size_t i = 0; i < mesh.faces.size(); ++i) w.out.U32(1);
  w.End(smoothing);
  w.End(list);

  w.End(triangles);
  w.End(object);
}

void WriteCamera(ChunkWriter& w, const TdsCamera& camera) {
  std::size_t object = w.Begin(0x4000);
  w.out.CText(camera.name);
  std::size_t chunk = w.Begin(0x4700);
  w.Vec(camera.eye);
  w.Vec(camera.target);
  w.out.F32(camera.roll);
  w.out.F32(camera.lens);
  std::size_t range = w.Begin(0x4720);  // near and far planes
  w.out.F32(1.0f);
  w.out.F32(100000.0f);
  w.End(range);
  w.End(chunk);
  w.End(object);
}

void WriteLight(ChunkWriter& w, const TdsLight& light) {
  std::size_t object = w.Begin(0x4000);
  w.out.CText(light.name);
  std::size_t chunk = w.Begin(0x4600);
  w.Vec(light.position);
  std::size_t colour = w.Begin(0x0010);
  w.Vec(TdsVec{1.0f, 1.0f, 1.0f});
  w.End(colour);
  w.End(chunk);
  w.End(object);
}

void WriteEditor(ChunkWriter& w, const TdsScene& scene) {
  std::size_t editor = w.Begin(0x3D3D);
  std::size_t version = w.Begin(0x3D3E);
  w.out.U32(3);
  w.End(version);
  std::size_t scale = w.Begin(0x0100);
  w.out.F32(1.0f);
  w.End(scale);
  for (const TdsMesh& m : scene.meshes) WriteMesh(w, m);
  for (const TdsCamera& c : scene.cameras) WriteCamera(w, c);
  for (const TdsLight& l : scene.lights) WriteLight(w, l);
  w.End(editor);
}

void TrackHeader(ChunkWriter& w, std::size_t keys) {
  w.out.U16(0);
  w.out.Zeros(8);
  w.out.U32(static_cast<std::uint32_t>(keys));
}

// With single set a key stores x alone and takes 4 + 2 + 4 = 10 bytes, otherwise 4 + 2 + 12 = 18.
// An empty key list still gives a track, with a count of 0.
void WriteKeys(ChunkWriter& w, std::uint16_t id, const std::vector<TdsKey>& keys, bool single) {
  std::size_t track = w.Begin(id);
  TrackHeader(w, keys.size());
  for (const TdsKey& k : keys) {
    w.out.U32(static_cast<std::uint32_t>(k.frame));
    w.out.U16(0);  // no tension, continuity, bias or ease values follow
    if (single)
      w.out.F32(k.value.x);
    else
      w.Vec(k.value);
  }
  w.End(track);
}

// One rest key for the tracks the show does not read, so files look as 3D
// Studio writes them.
void WriteRestTrack(ChunkWriter& w, std::uint16_t id, int floats, const float* values) {
  // values must hold at least floats entries. Four floats make a track of 6 + 14 + 6 + 16 = 42
  // bytes: chunk header, track header, key header, values.
  std::size_t track = w.Begin(id);
  TrackHeader(w, 1);
  w.out.U32(0);
  w.out.U16(0);
  for (int i = 0; i < floats; ++i) w.out.F32(values[i]);
  w.End(track);
}

void WriteNode(ChunkWriter& w, const TdsNode& node, std::uint16_t nodeId) {
  // Indexed by the enum's order, so the two must change together: Target is 2 and gives 0xB004.
  static constexpr std::uint16_t NodeChunk[] = {0xB002, 0xB003, 0xB004, 0xB005};
  std::size_t chunk = w.Begin(NodeChunk[static_cast<int>(node.kind)]);
  std::size_t id = w.Begin(0xB030);
  w.out.U16(nodeId);
  w.End(id);
  std::size_t header = w.Begin(0xB010);
  w.out.CText(node.name);
  w.out.U16(0);
  w.out.U16(0);
  w.out.U16(0xFFFF);  // no parent
  w.End(header);
  if (node.kind == TdsNodeKind::Object) {
    std::size_t pivot = w.Begin(0xB013);
    w.Vec(TdsVec{0.0f, 0.0f, 0.0f});
    w.End(pivot);
  }
  WriteKeys(w, 0xB020, node.position, false);
  if (node.kind == TdsNodeKind::Object) {
    static constexpr float NoRotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    static constexpr float UnitScale[3] = {1.0f, 1.0f, 1.0f};
    WriteRestTrack(w, 0xB021, 4, NoRotation);
    WriteRestTrack(w, 0xB022, 3, UnitScale);
  }
  if (node.kind == TdsNodeKind::Camera) {
    static constexpr float Fov[1] = {45.0f};
    WriteRestTrack(w, 0xB023, 1, Fov);
    WriteKeys(w, 0xB024, node.roll, true);
  }
  w.End(chunk);
}

void WriteKeyframer(ChunkWriter& w, const TdsScene& scene) {
  std::size_t keyframer = w.Begin(0xB000);
  std::size_t header = w.Begin(0xB00A);
  w.out.U16(5);
  w.out.CText("MAXSCENE");
  w.out.U32(static_cast<std::uint32_t>(scene.lastFrame));
  w.End(header);
  std::size_t frames = w.Begin(0xB008);
  w.out.U32(static_cast<std::uint32_t>(scene.firstFrame));
  w.out.U32(static_cast<std::uint32_t>(scene.lastFrame));
  w.End(frames);
  std::size_t now = w.Begin(0xB009);
  w.out.U32(static_cast<std::uint32_t>(scene.firstFrame));
  w.End(now);
  // Ids follow the order of scene.nodes. WriteTds admits at most 65535 nodes, so the highest id is
  // 0xFFFE and none collides with the 0xFFFF that marks a missing parent.
  std::uint16_t nodeId = 0;
  for (const TdsNode& n : scene.nodes) WriteNode(w, n, nodeId++);
  w.End(keyframer);
}

}  // namespace

std::vector<std::uint8_t> WriteTds(const TdsScene& scene) {
  // Counts and node numbers are 16-bit in the format.
  for (const TdsMesh& m : scene.meshes)
    if (m.vertices.size() > 0xFFFF || m.faces.size() > 0xFFFF || m.mapping.size() > 0xFFFF) return {};
  if (scene.nodes.size() > 0xFFFF) return {};
  ChunkWriter w;
  std::size_t main = w.Begin(0x4D4D);
  std::size_t version = w.Begin(0x0002);
  w.out.U32(3);
  w.End(version);
  // At most one of the two WriteKeyframer calls below runs, on either side of the editor chunk.
  bool keyframer = !scene.nodes.empty();
  if (keyframer && scene.keyframerFirst) WriteKeyframer(w, scene);
  WriteEditor(w, scene);
  if (keyframer && !scene.keyframerFirst) WriteKeyframer(w, scene);
  w.End(main);
  // A member of a local is not moved implicitly on return; without std::move the whole buffer
  // would be copied.
  return std::move(w.out.bytes);
}
