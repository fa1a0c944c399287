#pragma once
// The registry of asset kinds. Each kind lives in its own file under kinds/
// (its name, the file endings that hold it, its decoder) and is listed once
// in the table of asset_kinds.cpp; AssetKindName, AssetKindOfFile,
// EndingsOfKind and DecodeAsset all read the registry, and so does the
// bundle builder's check of JSON descriptions.
//
// The table is built on first use. Register adds a kind later (a kind a
// program brings of its own); like every asset call it runs on the main
// thread, before files of that kind are loaded.
#include <deque>
#include <string_view>
#include <vector>

#include "engine/assets/assets.h"

namespace ardel::engine {

struct AssetEnding {
    // Lower case, with its leading dot: ".sprite.json".
    std::string_view ending;
    // The file is a JSON object describing the asset; the bundle builder
    // refuses one that is not before packing it.
    bool jsonObject = false;
};

// Builds the asset from a file's bytes; throws AssetError (other errors of
// the JSON library and of the asset's own checks become AssetError in
// DecodeAsset).
using AssetDecoder = std::shared_ptr<Asset> (*)(std::string name, std::string_view bytes, const AssetResolver& resolve,
                                                std::string_view source);

struct AssetKindInfo {
    AssetKind kind = AssetKind::Any;
    std::string_view name;
    std::vector<AssetEnding> endings;
    AssetDecoder decode = nullptr;
};

class AssetKinds {
public:
    // Adds a kind. Throws std::invalid_argument for AssetKind::Any, a kind or
    // name already registered, an empty name, no endings, an ending that is
    // not a lower-case ".x", one another kind claims, or no decoder.
    static void Register(AssetKindInfo info);
    // nullptr for a kind nobody registered (and for Any).
    static const AssetKindInfo* Find(AssetKind kind);
    // Every kind, in the order of registration.
    static const std::deque<AssetKindInfo>& All();
};

}  // namespace ardel::engine
