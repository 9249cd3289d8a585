/*
 * Walks the nested chunks of a 3DS file and fills meshes, the camera, the light and the motion
 * tracks. One parser per level loops over headers, hands known ids on with the end of their chunk,
 * then seeks to that end whatever was read. The Loader carries the stream, the mesh count and the
 * current name through the levels. Meshes have to be read before the keyframer, because object
 * nodes find their track by mesh name. Bounding boxes are computed last, from the finished
 * vertices.
 */
#include "engine3d/load3ds.h"

#include <algorithm>
#include <cstring>

#include "archive/memory_stream.h"
#include "engine3d/camera.h"
#include "engine3d/light.h"
#include "platform/cpu.h"
#include "platform/fixed_point.h"

SplineTrack CameraPathTrack;
SplineTrack CameraTargetTrack;
SplineTrack CameraRollTrack;
SplineTrack LightPathTrack;
std::int64_t Load3DSChunksVisited = 0;

namespace {

constexpr std::uint16_t ChunkMain = 0x4D4D;
constexpr std::uint16_t ChunkEditor = 0x3D3D;
constexpr std::uint16_t ChunkNamedObject = 0x4000;
constexpr std::uint16_t ChunkTriangleMesh = 0x4100;
constexpr std::uint16_t ChunkVertexList = 0x4110;
constexpr std::uint16_t ChunkFaceList = 0x4120;
constexpr std::uint16_t ChunkMapping = 0x4140;
constexpr std::uint16_t ChunkLight = 0x4600;
constexpr std::uint16_t ChunkCamera = 0x4700;
constexpr std::uint16_t ChunkObjectLimit = 0x5000;
constexpr std::uint16_t ChunkMeshLimit = 0x4200;
constexpr std::uint16_t ChunkKeyframer = 0xB000;
constexpr std::uint16_t ChunkObjectNode = 0xB002;
constexpr std::uint16_t ChunkCameraNode = 0xB003;
constexpr std::uint16_t ChunkTargetNode = 0xB004;
constexpr std::uint16_t ChunkLightNode = 0xB005;
constexpr std::uint16_t ChunkFrames = 0xB008;
constexpr std::uint16_t ChunkNodeHeader = 0xB010;
constexpr std::uint16_t ChunkPositionTrack = 0xB020;
constexpr std::uint16_t ChunkRollTrack = 0xB024;
// Two bytes of id and four of length; the length counts the header too.
constexpr std::uint32_t ChunkHeaderSize = 6;

enum class NodeKind { Object, Camera, Target, Light };

struct ChunkHeader {
  std::int32_t offset;
  std::uint16_t id;
  std::uint32_t length;
};

struct Loader {
  MemoryStream stream;
  Mesh* meshes;
  std::int32_t meshCapacity;
  std::int32_t meshCount;
  // Set by the object's name in the editor and by the node header in the keyframer, where it
  // serves to find the mesh.
  char currentName[MeshNameLength + 1];
};

bool MoreToRead(const MemoryStream& s) { return s.position < s.size; }

std::uint16_t ReadU16(MemoryStream& s) {
  std::uint8_t b[2];
  StreamRead(s, b, 2);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t ReadU32(MemoryStream& s) {
  std::uint8_t b[4];
  StreamRead(s, b, 4);
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

// Copies the bits of a 32-bit float without a pointer cast, which would break the aliasing rules;
// widening to double is exact.
double ReadFloat(MemoryStream& s) {
  std::uint32_t bits = ReadU32(s);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

ChunkHeader ReadHeader(MemoryStream& s) {
  ++Load3DSChunksVisited;
  ChunkHeader h;
  h.offset = s.position;
  h.id = ReadU16(s);
  h.length = ReadU32(s);
  return h;
}

// Where the chunk ends, never past the end of the chunk that holds it: every
// scan ends with its own chunk, so each level reads a header at most once and
// a load is linear in the file's size however the lengths are set. A length
// shorter than the header itself would never move the scan on; such a chunk
// runs to the end of its parent.
std::int32_t ChunkEnd(const ChunkHeader& h, std::int32_t parentEnd) {
  // 64 bits keep a large length from wrapping: offset 100 with length FFFFFFFFh gives 4294967395,
  // which is then cut to parentEnd.
  std::int64_t next = std::int64_t{h.offset} + h.length;
  if (h.length < ChunkHeaderSize || next > parentEnd) next = parentEnd;
  return static_cast<std::int32_t>(next);
}

// Seeks from the header, not from the current position, so a parser may stop early or read past
// its chunk without upsetting the scan.
void SkipChunk(MemoryStream& s, const ChunkHeader& h, std::int32_t parentEnd) { StreamSeek(s, ChunkEnd(h, parentEnd)); }

// Upper-cases a to z so that editor and keyframer names match whatever their case. Characters past
// MeshNameLength are consumed but not kept.
void ReadName(MemoryStream& s, char* name, std::int32_t end) {
  std::int32_t length = 0;
  while (s.position < end) {
    char c;
    StreamRead(s, &c, 1);
    if (c == 0) break;
    if (length < MeshNameLength) name[length++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  name[length] = 0;
}

// round(value * 255), folded back into 0 to 255 the way the textures expect.
std::int32_t MappingValue(double value) {
  // 1.0 gives 255 and stays, 2.0 gives 510 and folds to 0, and -0.2 gives -51 and folds to 204. r
  // has 64 bits so that negating the lowest 32-bit value cannot overflow.
  std::int64_t r = RoundToInt32(value * 255.0);
  if (r > 255) r %= 255;
  if (r < 0) r = 255 - (-r % 255);
  return static_cast<std::int32_t>(r);
}

// Appends to what the mesh holds, so a second list in one mesh extends the first. Vertices past
// the capacity are left to SkipChunk.
void ReadVertexList(MemoryStream& s, Mesh& mesh) {
  std::uint16_t count = ReadU16(s);
  for (std::uint32_t i = 0; i < count && MoreToRead(s) && mesh.vertexCount < MeshVertexCapacity; ++i) {
    double x = ReadFloat(s), y = ReadFloat(s), z = ReadFloat(s);
    mesh.vertices[mesh.vertexCount++] = {RoundToInt32(x), RoundToInt32(y), RoundToInt32(z)};
  }
}

void ReadFaceList(MemoryStream& s, Mesh& mesh) {
  std::uint16_t count = ReadU16(s);
  for (std::uint32_t i = 0; i < count && MoreToRead(s) && mesh.faceCount < MeshFaceCapacity; ++i) {
    MeshFace& f = mesh.faces[mesh.faceCount++];
    f.a = ReadU16(s);
    f.b = ReadU16(s);
    f.c = ReadU16(s);
    ReadU16(s);  // edge flags
  }
}

void ReadMapping(MemoryStream& s, Mesh& mesh) {
  std::uint16_t count = ReadU16(s);
  for (std::uint32_t i = 0; i < count && MoreToRead(s) && mesh.mappingCount < MeshVertexCapacity; ++i) {
    double u = ReadFloat(s), v = ReadFloat(s);
    mesh.mapping[mesh.mappingCount++] = {MappingValue(u), MappingValue(v)};
  }
}

// Faces naming a vertex the mesh does not have would index past its arrays.
void DropFacesOutsideMesh(Mesh& mesh) {
  // Compacts in place: kept is at most i, so no face is overwritten before it was looked at.
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < mesh.faceCount; ++i) {
    const MeshFace& f = mesh.faces[i];
    if (f.a < mesh.vertexCount && f.b < mesh.vertexCount && f.c < mesh.vertexCount) mesh.faces[kept++] = f;
  }
  mesh.faceCount = kept;
}

// Returns without reading when the mesh array is full; the caller's SkipChunk then passes over the
// whole mesh chunk. Texture, mode and the cull flags are left as the caller had them.
void ParseMesh(Loader& ld, std::int32_t end) {
  MemoryStream& s = ld.stream;
  if (ld.meshCount >= ld.meshCapacity) return;
  Mesh& mesh = ld.meshes[ld.meshCount];
  mesh.vertexCount = 0;
  mesh.faceCount = 0;
  mesh.mappingCount = 0;
  std::memcpy(mesh.name, ld.currentName, sizeof mesh.name);
  while (s.position < end) {
    ChunkHeader h = ReadHeader(s);
    // An id outside 4101h to 41FFh ends the mesh early, and the rest of its chunk is passed over
    // by the caller's seek.
    if (!(h.id > ChunkTriangleMesh && h.id < ChunkMeshLimit)) break;
    if (h.id == ChunkVertexList)
      ReadVertexList(s, mesh);
    else if (h.id == ChunkFaceList)
      ReadFaceList(s, mesh);
    else if (h.id == ChunkMapping)
      ReadMapping(s, mesh);
    SkipChunk(s, h, end);
  }
  // Waits until the whole chunk is read, since the face list may come before the vertex list.
  DropFacesOutsideMesh(mesh);
  ld.meshCount += 1;
}

void ParseNamedObject(Loader& ld, std::int32_t end) {
  MemoryStream& s = ld.stream;
  ReadName(s, ld.currentName, end);
  while (s.position < end) {
    ChunkHeader h = ReadHeader(s);
    if (!(h.id > ChunkNamedObject && h.id < ChunkObjectLimit)) break;
    if (h.id == ChunkTriangleMesh) {
      ParseMesh(ld, ChunkEnd(h, end));
    } else if (h.id == ChunkLight) {
      double x = ReadFloat(s), y = ReadFloat(s), z = ReadFloat(s);
      LightPosition = {RoundToInt32(x), RoundToInt32(y), RoundToInt32(z)};
    } else if (h.id == ChunkCamera) {
      double v[8];
      for (double& e : v) e = ReadFloat(s);  // the eighth, the lens, is not used
      // Sets the inputs alone; Camera.matrix keeps its old rotation until CameraUpdate is called.
      Camera.eye = {v[0], v[1], v[2]};
      Camera.target = {v[3], v[4], v[5]};
      Camera.roll = v[6];
    }
    SkipChunk(s, h, end);
  }
}

// Track header, then (frame, flags, values) per key; files carry no per-key
// spline parameters. A null track reads nothing: the chunk is skipped whole.
void ReadTrack(MemoryStream& s, SplineTrack* track, bool roll) {
  if (!track) return;
  ReadU16(s);  // flags
  ReadU32(s);  // not used
  ReadU32(s);
  std::uint32_t count = ReadU32(s);
  // The minimum is taken unsigned, before the cast, because a count above 2147483647 would turn
  // negative. A count of 60 gives a capacity of 51, and the last nine keys are left to SkipChunk.
  SplineInit(*track, 0.5, static_cast<std::int32_t>(std::min<std::uint32_t>(count, SplineKeyCapacity)));
  for (std::uint32_t i = 0; i < count && MoreToRead(s) && track->count < track->capacity; ++i) {
    std::int32_t frame = static_cast<std::int32_t>(ReadU32(s));
    ReadU16(s);  // key flags
    double x = ReadFloat(s);
    // A roll key holds one value and takes 10 bytes, a position key three and 18, so reading y and
    // z here would run into the next key.
    double y = roll ? 0.0 : ReadFloat(s);
    double z = roll ? 0.0 : ReadFloat(s);
    SplineAddKey(*track, frame, x, y, z);
  }
  SplineComputeTangents(*track);
}

// Returns the first match, so of two meshes with one name the second gets no track. Null, for a
// node without a mesh, makes ReadTrack leave the chunk unread.
SplineTrack* MeshTrackNamed(Loader& ld, const char* name) {
  for (std::int32_t i = 0; i < ld.meshCount; ++i)
    if (std::strcmp(ld.meshes[i].name, name) == 0) return &ld.meshes[i].pathTrack;
  return nullptr;
}

SplineTrack* PositionTrackFor(Loader& ld, NodeKind kind) {
  switch (kind) {
    case NodeKind::Object: return MeshTrackNamed(ld, ld.currentName);
    case NodeKind::Camera: return &CameraPathTrack;
    case NodeKind::Target: return &CameraTargetTrack;
    case NodeKind::Light: return &LightPathTrack;
  }
  return nullptr;
}

void ParseNode(Loader& ld, NodeKind kind, std::int32_t end) {
  MemoryStream& s = ld.stream;
  while (s.position < end) {
    ChunkHeader h = ReadHeader(s);
    if (h.id == ChunkNodeHeader) {
      // Has to come before the object's position track, which is looked up under this name.
      ReadName(s, ld.currentName, ChunkEnd(h, end));
      ReadU16(s);
      ReadU16(s);
      ReadU16(s);
    } else if (h.id == ChunkPositionTrack) {
      ReadTrack(s, PositionTrackFor(ld, kind), false);
    } else if (h.id == ChunkRollTrack) {
      ReadTrack(s, kind == NodeKind::Camera ? &CameraRollTrack : nullptr, true);
    }
    SkipChunk(s, h, end);
  }
}

void ParseKeyframer(Loader& ld, std::int32_t end) {
  MemoryStream& s = ld.stream;
  while (s.position < end) {
    ChunkHeader h = ReadHeader(s);
    switch (h.id) {
      case ChunkObjectNode: ParseNode(ld, NodeKind::Object, ChunkEnd(h, end)); break;
      case ChunkCameraNode: ParseNode(ld, NodeKind::Camera, ChunkEnd(h, end)); break;
      case ChunkTargetNode: ParseNode(ld, NodeKind::Target, ChunkEnd(h, end)); break;
      case ChunkLightNode: ParseNode(ld, NodeKind::Light, ChunkEnd(h, end)); break;
      case ChunkFrames:
        ReadU32(s);  // start and end frame: the scenes keep their own time
        ReadU32(s);
        break;
      default: break;
    }
    SkipChunk(s, h, end);
  }
}

// Takes a keyframer nested in the editor too, beside the sibling that Load3DS handles.
void ParseEditor(Loader& ld, std::int32_t end) {
  MemoryStream& s = ld.stream;
  while (s.position < end) {
    ChunkHeader h = ReadHeader(s);
    if (h.id == ChunkNamedObject)
      ParseNamedObject(ld, ChunkEnd(h, end));
    else if (h.id == ChunkKeyframer)
      ParseKeyframer(ld, ChunkEnd(h, end));
    SkipChunk(s, h, end);
  }
}

// Without vertices the start values remain: the box is inside out, but the centre still works out
// as 0.
void ComputeBox(Mesh& mesh) {
  std::int32_t lo[3] = {10000000, 10000000, 10000000};
  std::int32_t hi[3] = {-10000000, -10000000, -10000000};
  for (std::int32_t i = 0; i < mesh.vertexCount; ++i) {
    const Point3i& v = mesh.vertices[i];
    const std::int32_t c[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  // Bit 0 of i picks z, bit 1 x and bit 2 y: corner 5 has low x, high y and high z.
  for (int i = 0; i < 8; ++i)
    mesh.boxCorners[i] = {(i & 2) ? hi[0] : lo[0], (i & 4) ? hi[1] : lo[1], (i & 1) ? hi[2] : lo[2]};
  double centre[3];
  for (int k = 0; k < 3; ++k) centre[k] = WrapAdd(WrapSub(hi[k], lo[k]) / 2, lo[k]);
  mesh.centre = {centre[0], centre[1], centre[2]};
}

}  // namespace

std::int32_t Load3DS(const char* name, Mesh* meshes, std::int32_t meshCapacity) {
  Loader ld;
  Load3DSChunksVisited = 0;
  ld.meshes = meshes;
  ld.meshCapacity = meshCapacity;
  ld.meshCount = 0;
  std::memset(ld.currentName, 0, sizeof ld.currentName);  // mesh names are copied whole
  MemoryStream& s = ld.stream;
  OpenMemoryStream(s, name);
  // MMX shares its registers with the x87 unit, so its state is cleared before floating-point
  // work.
  if (Cpu.mmx) EndMmx();
  ChunkHeader first = ReadHeader(s);
  if (first.id == ChunkMain) {
    // The keyframer is the editor's sibling and is read when it follows one;
    // one placed before the first editor is not.
    const std::int32_t end = ChunkEnd(first, s.size);
    bool editorRead = false;
    while (s.position < end) {
      ChunkHeader h = ReadHeader(s);
      if (h.id == ChunkEditor) {
        ParseEditor(ld, ChunkEnd(h, end));
        editorRead = true;
      } else if (h.id == ChunkKeyframer && editorRead) {
        ParseKeyframer(ld, ChunkEnd(h, end));
      }
      SkipChunk(s, h, end);
    }
  }
  CloseMemoryStream(s);
  for (std::int32_t i = 0; i < ld.meshCount; ++i) ComputeBox(meshes[i]);
  return ld.meshCount;
}
