#include "engine/assets/asset_kinds.h"

#include <algorithm>
#include <stdexcept>

#include "engine/assets/kinds/builtin_kinds.h"
#include "engine/assets/kinds/kind_support.h"

namespace ardel::engine {

namespace {

// The built-in kinds. A new kind is one file in kinds/, its declaration in
// kinds/builtin_kinds.h and one line here.
// The order settles which file a resource path without its ending finds
// when several exist: compound endings (".sprite.json") come first, the
// rest in this order.
constexpr AssetKindInfo (*kBuiltIn[])() = {
    kinds::TemplateKind,
    kinds::SpriteKind,
    kinds::AtlasKind,
    kinds::MaterialKind,
    kinds::AnimClipKind,
    kinds::ControllerKind,
    kinds::TextureKind,
    kinds::AudioKind,
    kinds::FontKind,
    kinds::ManifestKind,
    kinds::TextKind,
};

struct EndingOf {
    std::string_view ending;
    AssetKind kind;
    bool jsonObject;
};

struct Registry {
    std::deque<AssetKindInfo> kinds;
    // Every ending, the most specific first: "x.sprite.json" is a sprite
    // although ".json" is a text's ending too.
    std::vector<EndingOf> endings;

    void Add(AssetKindInfo info) {
        auto refuse = [&](const std::string& why) {
            throw std::invalid_argument("asset kind '" + std::string(info.name) + "': " + why);
        };
        if (info.kind == AssetKind::Any) refuse("'any' is no kind of its own");
        if (info.name.empty()) refuse("needs a name");
        if (!info.decode) refuse("needs a decoder");
        if (info.endings.empty()) refuse("needs a file ending");
        for (const auto& k : kinds) {
            if (k.kind == info.kind || k.name == info.name) refuse("registered twice");
        }
        for (const auto& e : info.endings) {
            if (e.ending.size() < 2 || e.ending.front() != '.' ||
                std::any_of(e.ending.begin(), e.ending.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
                refuse("ending '" + std::string(e.ending) + "' is not a lower-case \".x\"");
            }
            if (std::count_if(info.endings.begin(), info.endings.end(), [&](const AssetEnding& o) { return o.ending == e.ending; }) > 1 ||
                std::any_of(endings.begin(), endings.end(), [&](const EndingOf& o) { return o.ending == e.ending; })) {
                refuse("ending '" + std::string(e.ending) + "' is claimed twice");
            }
        }
        kinds.push_back(std::move(info));
        endings.clear();
        for (const auto& k : kinds) {
            for (const auto& e : k.endings) endings.push_back({e.ending, k.kind, e.jsonObject});
        }
        auto dots = [](std::string_view e) { return std::count(e.begin(), e.end(), '.'); };
        std::stable_sort(endings.begin(), endings.end(), [&](const EndingOf& a, const EndingOf& b) { return dots(a.ending) > dots(b.ending); });
    }
};

Registry& Kinds() {
    static Registry registry = [] {
        Registry r;
        for (auto make : kBuiltIn) r.Add(make());
        return r;
    }();
    return registry;
}

bool EndsWithNoCase(std::string_view s, std::string_view end) {
    if (s.size() <= end.size()) return false;  // a bare ending is no name
    for (std::size_t i = 0; i < end.size(); ++i) {
        char c = s[s.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}

}  // namespace

void AssetKinds::Register(AssetKindInfo info) { Kinds().Add(std::move(info)); }

const AssetKindInfo* AssetKinds::Find(AssetKind kind) {
    for (const auto& k : Kinds().kinds) {
        if (k.kind == kind) return &k;
    }
    return nullptr;
}

const std::deque<AssetKindInfo>& AssetKinds::All() { return Kinds().kinds; }

std::string_view AssetKindName(AssetKind kind) {
    if (kind == AssetKind::Any) return "any";
    const auto* info = AssetKinds::Find(kind);
    return info ? info->name : "?";
}

std::optional<KindOfFile> AssetKindOfFile(std::string_view fileName) {
    for (const auto& e : Kinds().endings) {
        if (EndsWithNoCase(fileName, e.ending)) {
            return KindOfFile{e.kind, std::string(fileName.substr(0, fileName.size() - e.ending.size())), e.jsonObject};
        }
    }
    return std::nullopt;
}

std::vector<std::string_view> EndingsOfKind(AssetKind kind) {
    std::vector<std::string_view> out;
    for (const auto& e : Kinds().endings) {
        if (kind == AssetKind::Any || e.kind == kind) out.push_back(e.ending);
    }
    return out;
}

std::shared_ptr<Asset> DecodeAsset(std::string name, AssetKind kind, std::string_view bytes, const AssetResolver& resolve,
                                   std::string_view source) {
    try {
        if (kind == AssetKind::Any) kinds::Fail(source, "no kind given");
        const auto* info = AssetKinds::Find(kind);
        if (!info) kinds::Fail(source, "unknown kind");
        return info->decode(std::move(name), bytes, resolve, source);
    } catch (const AssetError&) {
        throw;
    } catch (const nlohmann::json::exception& e) {
        // A field of the wrong type, say.
        kinds::Fail(source, e.what());
    } catch (const std::invalid_argument& e) {
        // A description a component of its own refuses (an animator controller without layers).
        kinds::Fail(source, e.what());
    } catch (const std::out_of_range& e) {
        kinds::Fail(source, e.what());
    }
}

}  // namespace ardel::engine
