// The drawable art of the map: paletted frames of statics, structures and units, the classes
// that group them, the unit set with its owner palettes and hero bodies, and the structures
// placed on a map. The install's art loaders fill these; the renderer only reads them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/classanims.h"
#include "image/image.h"

namespace vellmark::terrain {

using Palette = std::array<image::RGBA8, 256>;

struct StaticPixel {
  std::uint8_t Index = 0;
  bool Opaque = false;
  friend bool operator==(const StaticPixel&, const StaticPixel&) = default;
};

// One drawable frame. Frames are shared between the classes and tiers that use the same sheet,
// so they are held by pointer.
struct StaticFrame {
  // The matching frame of the boundary-shadow sheet, or null.
  std::shared_ptr<const StaticFrame> Boundary;
  int Width = 0;
  int Height = 0;
  std::vector<StaticPixel> Pixels;  // Width * Height, rows top to bottom
  terrain::Palette Palette{};       // every entry opaque
  bool Grayscale = false;

  // The frame drawn as BlitStatic draws it: opaque pixels take their colour (grey for a
  // grayscale frame), the rest stay clear; a frame with fewer pixels than its size stays clear.
  image::RGBA RGBA() const;
};

using FramePtr = std::shared_ptr<StaticFrame>;
using FrameList = std::vector<FramePtr>;

struct Rect {
  std::int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct StaticClass {
  // The still form of the class's dead object (itself without a dead form), or null.
  std::shared_ptr<const StaticClass> Dead;
  std::int32_t Width = 0, Height = 0, CenterX = 0, CenterY = 0;
  std::int32_t FireObject = 0;
  FramePtr Frame;  // the still frame, or null
  FrameList Frames;
  std::int32_t Index = 0;
  std::vector<int> Timeline;  // frame numbers, one per animation step
};

// Object class k sits in slot k + 1; slot 0 is never filled.
struct StaticSet {
  std::array<std::optional<StaticClass>, 256> Classes;
};

struct StructureClass {
  std::int32_t ID = 0;
  std::string Name;
  std::string Picture;
  std::shared_ptr<const image::RGBA> Portrait;  // the information-window picture, or null
  Rect Selection;
  bool SelectionSet = false;
  FramePtr PreviewFrame;  // first tile of a variable-size class other than 33, or null
  std::int32_t TileWidth = 0, TileHeight = 0, FullHeight = 0;
  FrameList Frames;  // 32 x 32 tiles
  bool VariableSize = false;
  int VariableLayout = 0;  // 1 when class 33 has its nine tiles
  bool Flat = false, Indestructible = false, Usable = false;
  std::int32_t LightRadius = 0, LightPulse = 0, ShadowY = 0;
  std::vector<int> Timeline;
  std::vector<int> Rank;  // per footprint tile: its number among the animated tiles, or -1
  int Live = 0;           // animated tiles
};

// Structure class k sits in slot k; slot 0 is never filled.
struct StructureSet {
  std::array<std::optional<StructureClass>, 256> Classes;
};

// One structure placed on a map.
struct StructureRecord {
  std::uint32_t ID = 0;  // position in the map's object list
  std::int64_t X = 0, Y = 0;
  std::uint32_t Key = 0;  // the object's kind
  int VariableWidth = 0, VariableHeight = 0;
  friend bool operator==(const StructureRecord&, const StructureRecord&) = default;
};

using UnitAnim = data::UnitAnim;

struct UnitClass {
  std::int32_t Z = 0, Width = 0, Height = 0, CenterX = 0, CenterY = 0, TileSize = 0;
  FrameList Frames;
  FrameList Boundary;  // paired with Frames, or empty
  UnitAnim Anim;
  Rect Selection;
  bool SelectionSet = false;
  std::string Name;
  std::string Portrait;  // information picture name
  // The class drawn while dying. A class may die into itself, so the corpse is held as a copy
  // that carries no corpse of its own.
  std::shared_ptr<const UnitClass> Corpse;
  std::vector<FrameList> Tiers;  // up to four, one per palette tier
  bool OwnerShaded = false;
  std::int32_t Projectile = 0;
  std::int32_t ShootDelay = 0;
  std::vector<int> ShootOffset;
};

struct UnitSet {
  std::map<std::int32_t, UnitClass> Classes;
  // Sixteen palettes when the owner file was read, else none.
  std::vector<Palette> OwnerPalettes;
  bool HasOwnerPalettes = false;
  // Hero bodies by folder + "/" + body.
  std::map<std::string, UnitClass> Bodies;
};

}  // namespace vellmark::terrain
