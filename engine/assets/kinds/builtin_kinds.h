#pragma once
// The kinds this engine brings, one file each in this folder; asset_kinds.cpp
// lists them in its table.
#include "engine/assets/asset_kinds.h"

namespace ardel::engine::kinds {

AssetKindInfo TemplateKind();
AssetKindInfo SpriteKind();
AssetKindInfo AtlasKind();
AssetKindInfo MaterialKind();
AssetKindInfo AnimClipKind();
AssetKindInfo ControllerKind();
AssetKindInfo TextureKind();
AssetKindInfo AudioKind();
AssetKindInfo FontKind();
AssetKindInfo ManifestKind();
AssetKindInfo TextKind();

}  // namespace ardel::engine::kinds
