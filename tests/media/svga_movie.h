#pragma once
// Movies for the player's tests, made from the records: a MovieEntity built
// in C++, serialized, raw-DEFLATEd with zlib and given two header bytes.
#include <zlib.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/solid_png.h"
#include "media/svga/svga_records.h"

namespace ardel::svgatest {

// Raw DEFLATE of `data` behind a zlib header, with no trailer.
inline std::string Pack(const std::string& data, const std::string& header = "\x78\x9c") {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const auto n = z.total_out;
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(n);
    return header + out;
}

inline std::string Pack(const Svga::MovieEntity& movie) { return Pack(movie.SerializeAsString()); }

using testsupport::SolidPng;

struct Frame {
    std::optional<float> alpha;
    // (a, b, c, d, tx, ty), or none for a record without a transform.
    std::optional<std::array<float, 6>> transform;
};

inline void AddFrame(Svga::SpriteEntity& sprite, const Frame& f) {
    auto* frame = sprite.add_frames();
    if (f.alpha) frame->set_alpha(*f.alpha);
    if (f.transform) {
        auto* t = frame->mutable_transform();
        const auto& m = *f.transform;
        t->set_a(m[0]), t->set_b(m[1]), t->set_c(m[2]), t->set_d(m[3]), t->set_tx(m[4]), t->set_ty(m[5]);
    }
}

inline Svga::MovieEntity Movie(float w, float h, int frames, int fps = 20) {
    Svga::MovieEntity movie;
    movie.set_version("2.0");
    auto* p = movie.mutable_params();
    p->set_viewboxwidth(w);
    p->set_viewboxheight(h);
    p->set_fps(fps);
    p->set_frames(frames);
    return movie;
}

inline Svga::SpriteEntity& AddSprite(Svga::MovieEntity& movie, const std::string& key) {
    auto* s = movie.add_sprites();
    s->set_imagekey(key);
    return *s;
}

// A layer whose frame i has alpha (i + 1) / 100, so the alpha tells which frame was drawn last.
inline void AddCountingSprite(Svga::MovieEntity& movie, const std::string& key, int frames) {
    auto& s = AddSprite(movie, key);
    for (int i = 0; i < frames; ++i) AddFrame(s, {static_cast<float>(i + 1) / 100, std::array<float, 6>{1, 0, 0, 1, 0, 0}});
}

}  // namespace ardel::svgatest
